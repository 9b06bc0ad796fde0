// The file-open dialog object: filters, the returned name and its limit, the owner window.
#include "dialogs/common_dialog.h"

#include <QWidget>

#include "support/window_fixture.h"

namespace tarvelin {
namespace {

// Drives the file-open dialog object with FakeDialogs in place of the system dialog. Each test
// sets the object's fields, calls ShowOpen, and uses the onChooseFile callback both to look at the
// state while the dialog is open and to supply the user's choice. The last test needs real files,
// because the title depends on whether the named file exists.
TEST(CommonDialog, ShowOpenReturnsTheCleanedName) {
  // The slash counts towards the limit: 1 + 254 = 255 characters are accepted, while 1 + 255 = 256
  // give -1, the same result as a dismissed dialog.
  struct Case {
    std::optional<QString> chosen;
    short result;
    QString fileName;
  } cases[] = {
      {QString("  /data/ряды.csv  "), 0, "/data/ряды.csv"},
      {QString("/d/a") + QChar(u'\0') + "b.xls", 0, "/d/ab.xls"},
      {"/" + QString(254, 'a'), 0, "/" + QString(254, 'a')},
      {"/" + QString(255, 'a'), -1, {}},
      {std::nullopt, -1, {}},
  };
  for (const Case& c : cases) {
    FakeDialogs dialogs;
    Class_Module_CommonDialog dialog;
    QWidget owner;
    dialog.FileName = "before";
    dialogs.onChooseFile = [&](auto&&...) {
      EXPECT_FALSE(owner.isEnabled()) << "the owner takes no input while the dialog is open";
      EXPECT_EQ(dialog.FileName, QString(255, ' '));
      return c.chosen;
    };
    EXPECT_EQ(dialog.ShowOpen(&owner), c.result);
    EXPECT_TRUE(owner.isEnabled());
    if (c.result == 0) {
      EXPECT_EQ(dialog.FileName, c.fileName);
    }
  }
}

TEST(CommonDialog, FilterListBecomesQtFilters) {
  // Labels and patterns alternate between bars, and semicolons become blanks: "A|*.a|B|*.b;*.c"
  // makes two filters, the second "B (*.b *.c)". A label without a pattern makes none.
  struct Case {
    QString filter;
    QStringList filters;
  } cases[] = {
      {"Файлы Microsoft Excel|*.xls*; *.csv", {"Файлы Microsoft Excel (*.xls* *.csv)"}},
      {"A|*.a|B|*.b;*.c", {"A (*.a)", "B (*.b *.c)"}},
      {"", {}},
      {"Без шаблона", {}},
  };
  for (const Case& c : cases) {
    Class_Module_CommonDialog dialog;
    dialog.Filter = c.filter;
    dialog.DialogTitle = "t";
    dialog.InitDir = "/start";
    QStringList seen;
    FakeDialogs dialogs;
    dialogs.onChooseFile = [&](const QString& title, const QStringList& filters, const QString& initDir) {
      EXPECT_EQ(title, "t");
      EXPECT_EQ(initDir, "/start");
      seen = filters;
      return std::optional<QString>();
    };
    dialog.ShowOpen(nullptr);
    EXPECT_EQ(seen, c.filters) << c.filter.toStdString();
  }
}

TEST_F(WindowTest, FileTitleOfAnExistingFileOnly) {
  Class_Module_CommonDialog dialog;
  dialog.FileName = writeFile("ряд.csv", "1\n");
  EXPECT_EQ(dialog.FileTitle(), "ряд.csv");
  dialog.FileName = pathOf("нет.csv");
  EXPECT_EQ(dialog.FileTitle(), "");
}

}  // namespace
}  // namespace tarvelin
