// The result list as a text file and on paper: the bytes written, a failed write said once, the printed
// pages read back.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>

#include "app/result_lines_model.h"
#include "dialogs/common_dialog.h"
#include "dialogs/save_dialog.h"
#include "support/window_fixture.h"

namespace tarvelin {
namespace {

class ResultListOutput : public WindowTest {
 protected:
  void TearDown() override { setSaveDialogHook({}); }

  // Later save dialogs answer `path`, noting their title and filters.
  void answerSave(const QString& path) {
    setSaveDialogHook([this, path](const QString& title, const QStringList& filters, const QString&) {
      saveTitle_ = title;
      saveFilters_ = filters;
      return std::optional<QString>(path);
    });
  }

  static QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(20000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  QString saveTitle_;
  QStringList saveFilters_;
};

// The file holds the lines as the list shows them, in UTF-8, each ended by LF (the decimal comma of a
// Russian locale as the line has it); the clipboard keeps its CR joins. A second save replaces the file.
TEST_F(ResultListOutput, SavedAsUtf8LinesEndedByLineFeeds) {
  writeDefaultSettings();
  auto form = makeForm();
  addLines(*form, {"Строка №1: 100 220 470.", "Наименьший запас: 0,0123 В", "", "."});
  const QString path = pathOf("результаты.txt");
  answerSave(path);
  ui(*form).Command_Save_Results->click();
  EXPECT_EQ(saveTitle_, "Сохранить результаты");
  EXPECT_EQ(saveFilters_, QStringList{"Текст (*.txt)"});
  EXPECT_EQ(readFile(path), QByteArray("Строка №1: 100 220 470.\nНаименьший запас: 0,0123 В\n\n.\n"));
  EXPECT_TRUE(messages_.empty());
  ui(*form).Command_Copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Строка №1: 100 220 470.\rНаименьший запас: 0,0123 В\r\r.");

  form->resultLines().clear();
  form->resultLines().publish();
  ui(*form).Command_Save_Results->click();
  EXPECT_EQ(readFile(path), QByteArray()) << "an empty list, an empty file";
}

// A file that cannot be written is said in one message naming it and why; the file there stays as it was.
// The buttons follow the copy's through a run.
TEST_F(ResultListOutput, FailureNamesTheFileAndTheCause) {
  writeDefaultSettings();
  auto form = makeForm();
  addLines(*form, {"a"});
  const QString missing = pathOf("нет/результаты.txt");
  answerSave(missing);
  ui(*form).Command_Save_Results->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "Не удалось записать файл результатов " + missing + ": папка не найдена");
  EXPECT_FALSE(messages_[0].text.contains('\n'));

  const QString readOnly = pathOf("только чтение.txt");
  writeFile("только чтение.txt", "прежнее");
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
  answerSave(readOnly);
  ui(*form).Command_Save_Results->click();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(messages_[1].text.startsWith("Не удалось записать файл результатов " + readOnly + ": "));
  EXPECT_EQ(readFile(readOnly), QByteArray("прежнее"));

  ui(*form).Command_Copy->setEnabled(false);
  EXPECT_FALSE(ui(*form).Command_Save_Results->isEnabled());
  EXPECT_FALSE(ui(*form).Command_Print_Results->isEnabled());
  ui(*form).Command_Copy->setEnabled(true);
  EXPECT_TRUE(ui(*form).Command_Save_Results->isEnabled());
  EXPECT_TRUE(ui(*form).Command_Print_Results->isEnabled());
}

// Printed through the print dialog to a PDF: a page per chunk of the lines joined by CR LF, each line on a
// line of its own as searchable text; a cancelled dialog prints nothing.
TEST_F(ResultListOutput, PrintedThroughThePrintDialog) {
  writeDefaultSettings();
  auto form = makeForm();
  QStringList lines;
  for (int i = 1; i <= 400; ++i) lines << QString("Строка №%1: 100 220 470 1000.").arg(i);
  addLines(*form, lines);
  const QString pdf = pathOf("список.pdf");
  QPrinter& printer = form->commonDialog().currentPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setPageSize(QPageSize(QPageSize::A4));

  int dialogs = 0;
  dialogs_.onChoosePrinter = [&](QPrinter&) { return ++dialogs, false; };
  ui(*form).Command_Print_Results->click();
  EXPECT_EQ(dialogs, 1);
  EXPECT_FALSE(QFile::exists(pdf));

  dialogs_.onChoosePrinter = [&](QPrinter&) { return ++dialogs, true; };
  ui(*form).Command_Print_Results->click();
  EXPECT_EQ(dialogs, 2);
  const qsizetype length = lines.join("\r\n").size();
  const int chunks = int((length + 5800 - 1) / 5800);
  ASSERT_GE(chunks, 2);
  const QRegularExpressionMatch pages = QRegularExpression(R"(Pages:\s+(\d+))").match(run("pdfinfo", {pdf}));
  ASSERT_TRUE(pages.hasMatch());
  EXPECT_EQ(pages.captured(1).toInt(), chunks);
  const QStringList first = run("pdftotext", {"-f", "1", "-l", "1", pdf, "-"}).split('\n');
  EXPECT_EQ(first.value(0).trimmed(), lines[0]);
  EXPECT_EQ(first.value(1).trimmed(), lines[1]);
  const QString last =
      run("pdftotext", {"-f", QString::number(chunks), "-l", QString::number(chunks), pdf, "-"});
  EXPECT_TRUE(last.contains(lines.back())) << last.right(200).toStdString();
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace tarvelin
