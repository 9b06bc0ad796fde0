// Shared fixture of the window tests: a program folder with the help file, recorded messages, injected
// file choice and table files written on the fly.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <ostream>
#include <vector>

#include "app/form_main.h"
#include "app/result_lines_model.h"
#include "dialogs/common_dialog.h"
#include "dialogs/message_box.h"
#include "support/fake_dialogs.h"
#include "support/form_controls.h"

// Readable texts in failure output.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace tarvelin {

struct ShownMessage {
  QString title;
  QString text;
  MessageIcon icon;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    writeFile(QStringLiteral("Справка.txt"), "Справка\nВторая строка\n");
    dialogs_.onMessage = [this](const QString& title, const QString& text, MessageIcon icon) {
      messages_.push_back({title, text, icon});
    };
  }

  QString folder() const { return dir_.path(); }
  QString pathOf(const QString& name) const { return dir_.filePath(name); }
  QString settingsPath() const { return pathOf(QStringLiteral("Settings.ini")); }

  QString writeFile(const QString& name, const QByteArray& content) {
    QFile file(pathOf(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return file.fileName();
  }
  QByteArray readFile(const QString& path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // A settings file as a first save writes it; its existence keeps the first-start help closed.
  void writeDefaultSettings() {
    writeFile(QStringLiteral("Settings.ini"),
              "[Form_Main]\r\n"
              "Form_Main_Check_Good_Results_Only=0\r\n"
              "Form_Main_Text_Shunt_Accuracy_Needed=3\r\n"
              "Form_Main_Text_Voltage_Needed=5\r\n"
              "Form_Main_Text_Accuracy_Needed=3\r\n"
              "Form_Main_Option_Calculate_Accuracy_Voltage=False\r\n"
              "Form_Main_Option_Check_Matrix=True\r\n"
              "Form_Main_Check_Clear_Listbox_Results=1\r\n"
              "Form_Main_Check_Use_R_Measurement=0\r\n"
              "[Program_Settings]\r\n"
              "Form_Left=1500\r\n"
              "Form_Top=1500\r\n");
  }

  std::unique_ptr<Form_Main> makeForm() { return std::make_unique<Form_Main>(folder()); }

  // Every later ShowOpen of the form's dialog object returns `path` (nothing: the user cancels).
  void chooseFile(Form_Main&, std::optional<QString> path) {
    dialogs_.onChooseFile = [this, path](const QString& title, const QStringList& filters,
                                         const QString& initDir) {
      dialogCalls_.push_back({title, filters, initDir});
      return path;
    };
  }

  // Starts a check run as a click would; returns when the run has ended.
  void runCheck(Form_Main& form) { ui(form).Command_Check->click(); }

  // The lines of List_Results, as its view shows them.
  static QStringList lines(const Form_Main& form) {
    QStringList result;
    const ResultLinesModel& model = form.resultLines();
    for (int i = 0; i < model.rowCount(); ++i) result << model.data(model.index(i)).toString();
    return result;
  }
  static void addLines(Form_Main& form, const QStringList& lines) {
    for (const QString& line : lines) form.resultLines().append(line.toStdString());
    form.resultLines().publish();
  }
  static int currentRow(const Form_Main& form) { return ui(form).List_Results->currentIndex().row(); }
  static void setCurrentRow(Form_Main& form, int row) {
    ui(form).List_Results->setCurrentIndex(ui(form).List_Results->model()->index(row, 0));
  }

  struct DialogCall {
    QString title;
    QStringList filters;
    QString initDir;
  };

  FakeDialogs dialogs_;  // first: it outlives every window of the fixture
  QTemporaryDir dir_;
  std::vector<ShownMessage> messages_;
  std::vector<DialogCall> dialogCalls_;
};

}  // namespace tarvelin
