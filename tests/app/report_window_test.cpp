// «Отчёт…» in the window: the design report of the selected row of the last tolerance run, or of its first
// row with a result when no line is selected; read back with pdftotext where poppler-utils is installed.
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>

#include "dialogs/save_dialog.h"
#include "support/window_fixture.h"

namespace tarvelin {
namespace {

class ReportWindow : public WindowTest {
 protected:
  void TearDown() override {
    setSaveDialogHook({});
    WindowTest::TearDown();
  }
  // The report's text as pdftotext draws it out, blanks and line breaks as one blank; empty without it.
  static QString reportText(const QString& pdf) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) return {};
    QByteArray text;
    if (FILE* pipe =
            popen(("pdftotext -raw -enc UTF-8 '" + pdf.toStdString() + "' - 2>/dev/null").c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, static_cast<qsizetype>(n));
      pclose(pipe);
    }
    return QString::fromUtf8(text).simplified();
  }
};

TEST_F(ReportWindow, ReportOfTheSelectedRowOrTheFirstWithAResult) {
  writeDefaultSettings();
  auto form = makeForm();
  ui(*form).Option_Calculate_Tolerances->setChecked(true);
  auto* report = form->findChild<QPushButton*>(QStringLiteral("Command_Report"));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->text(), "Отчёт…");
  EXPECT_FALSE(report->isEnabled()) << "no run yet";
  // The button stands in the tolerance column's row of buttons, over none of the window's controls.
  layOut(*form, QSize(1900, 1000));
  EXPECT_TRUE(form->rect().contains(rectInWindow(report)));
  for (QWidget* widget : fixedControls(*form)) {
    if (widget == report || widget->isAncestorOf(report)) continue;
    EXPECT_FALSE(rectInWindow(widget).intersects(rectInWindow(report))) << widget->objectName().toStdString();
  }

  chooseFile(*form, writeFile(QStringLiteral("ряды.csv"), "1000,2200,4700\n47\n100,150,220\n"));
  runCheck(*form);
  ASSERT_TRUE(report->isEnabled());
  QString path = pathOf(QStringLiteral("отчёт.pdf"));
  QStringList filters;
  setSaveDialogHook([&](const QString&, const QStringList& offered, const QString&) {
    filters = offered;
    return std::optional<QString>(path);
  });
  ui(*form).List_Results->setCurrentIndex({});
  report->click();
  EXPECT_EQ(filters, QStringList{QStringLiteral("Документ PDF (*.pdf)")});
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(readFile(path).startsWith("%PDF-"));
  const QString first = reportText(path);
  if (!first.isEmpty()) {
    EXPECT_TRUE(first.contains("строка №1")) << first.toStdString();
    EXPECT_TRUE(first.contains("ряды.csv"));
  }

  // The third row, by a line of its own.
  const QStringList list = lines(*form);
  const int third = static_cast<int>(list.indexOf(QRegularExpression("Строка №3:.*")));
  ASSERT_GE(third, 0) << list.join("\n").toStdString();
  setCurrentRow(*form, third + 2);
  report->click();
  const QString text = reportText(path);
  if (!text.isEmpty()) {
    for (int i = third; i < list.size() && list[i] != "."; ++i)
      EXPECT_TRUE(text.contains(list[i].simplified())) << list[i].toStdString();
  }
  EXPECT_TRUE(messages_.empty());

  // A row without a result is said, and nothing is asked or written.
  QFile::remove(path);
  filters.clear();
  setCurrentRow(*form, static_cast<int>(list.indexOf(QRegularExpression("Строка №2:.*"))));
  report->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].text.startsWith("У выбранной строки нет результата"))
      << messages_[0].text.toStdString();
  EXPECT_TRUE(filters.isEmpty());
  EXPECT_FALSE(QFile::exists(path));

  // A file that cannot be written gets the standard failure message.
  path = pathOf(QStringLiteral("нет/отчёт.pdf"));
  setCurrentRow(*form, third);
  report->click();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(messages_[1].text.startsWith("Ошибка функции Command_Report_Click №"))
      << messages_[1].text.toStdString();
}

}  // namespace
}  // namespace tarvelin
