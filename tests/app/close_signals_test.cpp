// SIGTERM and SIGHUP close the window as its close button does: dialogs and the help window first, a run
// cancelled and waited for, the settings saved.
#include "app/close_signals.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <thread>

#include "check/progress.h"
#include "settings/module_ini_functions.h"
#include "support/window_fixture.h"

namespace tarvelin {
namespace {

#ifndef _WIN32

class CloseSignals : public WindowTest {
 protected:
  // A form shown with a changed field, whose close the signals request.
  std::unique_ptr<Form_Main> shownForm() {
    auto form = makeForm();
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ui(*form).Text_Voltage_Needed->setText("12");
    closeOnTerminationSignals(*form);
    return form;
  }
  bool closes(const Form_Main& form) {
    return QTest::qWaitFor([&] { return !form.isVisible(); }, 5000);
  }
  std::string savedVoltage() {
    return sRead_Ini(settingsPath().toStdString(), "Form_Main", "Form_Main_Text_Voltage_Needed");
  }
};

// The first start's help window disables the main window: it is closed first.
TEST_F(CloseSignals, TermClosesTheHelpWindowThenTheWindowAndSaves) {
  auto form = shownForm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isEnabled(); }, 2000)) << "the help window is open";
  std::raise(SIGTERM);
  ASSERT_TRUE(closes(*form));
  for (QWidget* window : QApplication::topLevelWidgets()) EXPECT_FALSE(window->isVisible()) << window;
  EXPECT_EQ(savedVoltage(), "12");
}

// A modal dialog ends as its Cancel would, and its caller goes on before the window closes.
TEST_F(CloseSignals, TermEndsAModalDialogFirst) {
  writeDefaultSettings();
  auto form = shownForm();
  QDialog dialog(form.get());
  QTimer::singleShot(0, [] { std::raise(SIGTERM); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_TRUE(form->isVisible()) << "not closed under the dialog's caller";
  ASSERT_TRUE(closes(*form));
  EXPECT_EQ(savedVoltage(), "12");
}

// During a run the close cancels it and waits for its end, as a close request does.
TEST_F(CloseSignals, HangUpDuringARunCancelsItThenCloses) {
  struct sigaction current {};
  ASSERT_EQ(::sigaction(SIGHUP, nullptr, &current), 0);
  if (current.sa_handler == SIG_IGN) GTEST_SKIP() << "SIGHUP is ignored here (nohup)";
  writeDefaultSettings();
  auto form = shownForm();
  chooseFile(*form, writeFile(QStringLiteral("table.csv"), "100,200\n"));
  bool raised = false;
  bool cancelled = false;
  form->setRunEngine([&](const std::string&, const RunSettings&, ResultList&, ProgressSink& progress,
                         const std::atomic<bool>& cancel, const RecordOutputs&) {
    Progress p;
    p.total = 100;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      if (!raised) raised = std::raise(SIGHUP) == 0;
      progress.report(p);
      if (cancel) {
        cancelled = true;
        return RunOutcome{RunOutcome::Kind::kCancelled, {}, {}, 0};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return RunOutcome{RunOutcome::Kind::kFinished, {}, {}, 0};
  });
  runCheck(*form);
  EXPECT_TRUE(cancelled);
  ASSERT_TRUE(closes(*form));
  EXPECT_EQ(savedVoltage(), "12");
}

#endif

}  // namespace
}  // namespace tarvelin
