// Where the window keeps its settings and finds its help: beside the program, or in the user's folder and the
// installed data folder when the program's folder takes no files.
#include "app/program_files.h"

#include <unistd.h>

#include <QLineEdit>
#include <QRadioButton>

#include "app/program_files_testing.h"
#include "app/window_settings.h"
#include "settings/module_ini_functions.h"
#include "support/window_fixture.h"

namespace tarvelin {
namespace {

class ProgramFiles : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(user_.isValid());
    saved_ = settingsPlaces();
    settingsPlaces().userFolder = [this] { return userFolder(); };
    setFolderWritable(false);
  }
  void TearDown() override { settingsPlaces() = saved_; }

  void setFolderWritable(bool writable) {
    settingsPlaces().folderWritable = [writable](const QString&) { return writable; };
  }
  QString userFolder() const { return user_.filePath(QStringLiteral("config/tarvelin")); }
  QString userSettings() const { return userFolder() + QStringLiteral("/Settings.ini"); }

  QTemporaryDir user_;
  SettingsPlaces saved_;
};

TEST_F(ProgramFiles, SettingsLocationByFolderAndExistingFiles) {
  struct Case {
    bool writable;
    bool besideExists;
    bool userExists;
    bool readsBeside;
    bool writesBeside;
  };
  const Case cases[] = {
      {true, false, true, true, true},  // a portable copy keeps its own file, whatever the user has
      {false, false, false, false, false},
      {false, true, false, true, false},  // an installed file is read until the user's own exists
      {false, true, true, false, false},
  };
  for (const Case& c : cases) {
    QFile::remove(settingsPath());
    QDir(user_.path()).removeRecursively();
    if (c.besideExists) writeDefaultSettings();
    if (c.userExists) {
      QDir().mkpath(userFolder());
      vWrite_Ini(userSettings().toStdString(), "A", "k", "1");
    }
    setFolderWritable(c.writable);
    const SettingsLocation location = settingsLocation(folder());
    SCOPED_TRACE(testing::Message() << c.writable << c.besideExists << c.userExists);
    EXPECT_EQ(location.readPath, c.readsBeside ? settingsPath() : userSettings());
    EXPECT_EQ(location.writePath, c.writesBeside ? settingsPath() : userSettings());
  }
}

// The done-when of an installed program: the fields, the mode and the folder come back at the next start.
TEST_F(ProgramFiles, SettingsPersistInTheUserFolderWhenTheProgramFolderTakesNoFiles) {
  writeDefaultSettings();
  vWrite_Ini(settingsPath().toStdString(), "Form_Main", "Form_Main_Text_Voltage_Needed", "12");
  const QByteArray installed = "; installed defaults\r\n" + readFile(settingsPath());
  writeFile(QStringLiteral("Settings.ini"), installed);
  {
    auto form = makeForm();
    EXPECT_EQ(ui(*form).Text_Voltage_Needed->text(), "12") << "read from beside the program";
    ui(*form).Option_Calculate_Accuracy_Voltage->setChecked(true);
    ui(*form).Text_Voltage_Needed->setText("24");
    form->commonDialog().InitDir = user_.path();
    form->vSettings(kSave);
  }
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(readFile(settingsPath()), installed);
  EXPECT_TRUE(readFile(userSettings()).startsWith("; installed defaults\r\n[Form_Main]\r\n"))
      << "the first save starts from the file it read";
  EXPECT_EQ(sRead_Ini(userSettings().toStdString(), "Form_Main", "Form_Main_Text_Voltage_Needed"), "24");
  auto form = makeForm();
  EXPECT_EQ(form->settingsSource(), userSettings());
  EXPECT_TRUE(ui(*form).Option_Calculate_Accuracy_Voltage->isChecked());
  EXPECT_EQ(ui(*form).Text_Voltage_Needed->text(), "24");
  EXPECT_EQ(form->commonDialog().InitDir, user_.path());
}

// The real folder test, as an ordinary user meets it: the superuser takes the identity of "nobody" for it,
// since permissions do not bind the superuser.
TEST_F(ProgramFiles, ReadOnlyProgramFolderSendsTheSaveToTheUserFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "folder permissions are access lists on Windows";
#else
  settingsPlaces().folderWritable = saved_.folderWritable;
  EXPECT_EQ(settingsLocation(folder()).writePath, settingsPath());
  QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
  const bool asNobody = ::geteuid() == 0;
  if (asNobody) {
    ASSERT_EQ(::seteuid(65534), 0);
  }
  const SettingsLocation location = settingsLocation(folder());
  if (asNobody) {
    ASSERT_EQ(::seteuid(0), 0);
  }
  QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(location.writePath, userSettings());
#endif
}

TEST_F(ProgramFiles, HelpBesideTheProgramElseInTheInstalledDataFolder) {
  const QString bin = pathOf(QStringLiteral("usr/bin"));
  const QString share = pathOf(QStringLiteral("usr/share/tarvelin"));
  ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(share));
  EXPECT_EQ(helpFilePath(bin), bin + "/Справка.txt") << "neither: the one beside, for the failure message";
  writeFile(QStringLiteral("usr/share/tarvelin/Справка.txt"), "Установленная справка\n");
  EXPECT_EQ(helpFilePath(bin), share + "/Справка.txt");
  {
    auto form = std::make_unique<Form_Main>(bin);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(form->helpText(), "     Установленная справка");
  }
  writeFile(QStringLiteral("usr/bin/Справка.txt"), "Своя справка\n");
  EXPECT_EQ(helpFilePath(bin), bin + "/Справка.txt");
}

}  // namespace
}  // namespace tarvelin
