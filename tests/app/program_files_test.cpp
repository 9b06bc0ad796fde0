// Where the window keeps its settings and finds its help: beside the program, or in the user's folder and the
// installed data folder when the program's folder takes no files.
#include "app/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QRadioButton>
#include <functional>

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
      {true, false, false, true, true},  {false, false, false, false, false},
      {false, true, false, true, false},  // a file beside the program is read until the user's own exists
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
    EXPECT_EQ(location.firstStart, !c.besideExists && !c.userExists);
  }
}

TEST_F(ProgramFiles, InstalledProgramIsABinFolderBesideItsDataFolder) {
  for (const char* made : {"usr/bin", "usr/share/tarvelin", "opt/tarvelin", "opt/share/tarvelin", "home/bin"})
    ASSERT_TRUE(QDir().mkpath(pathOf(QString::fromUtf8(made))));
  EXPECT_TRUE(isInstalledProgram(pathOf("usr/bin")));
  EXPECT_TRUE(isInstalledProgram(pathOf("usr/bin/")));
  EXPECT_FALSE(isInstalledProgram(pathOf("opt/tarvelin"))) << "a folder of its own";
  EXPECT_FALSE(isInstalledProgram(pathOf("home/bin"))) << "no data folder beside it";
  EXPECT_FALSE(isInstalledProgram(folder()));
}

// The package's /usr/bin takes files when the superuser runs the program: its settings go to the user's
// folder all the same, and a file left beside it by an older version is read until then.
TEST_F(ProgramFiles, InstalledProgramSavesInTheUserFolderWhateverItsFolderTakes) {
  setFolderWritable(true);
  const QString bin = pathOf(QStringLiteral("usr/bin"));
  ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(pathOf(QStringLiteral("usr/share/tarvelin"))));
  writeFile(QStringLiteral("usr/share/tarvelin/Справка.txt"), "Справка\n");
  SettingsLocation location = settingsLocation(bin);
  EXPECT_EQ(location.writePath, userSettings());
  EXPECT_EQ(location.readPath, userSettings());
  EXPECT_TRUE(location.firstStart);
  writeFile(QStringLiteral("usr/bin/Settings.ini"), "[Form_Main]\nForm_Main_Text_Voltage_Needed=9\n");
  {
    auto form = std::make_unique<Form_Main>(bin);
    EXPECT_EQ(ui(*form).Text_Voltage_Needed->text(), "9");
    ui(*form).Text_Voltage_Needed->setText("24");
    form->vSettings(kSave);
  }
  EXPECT_EQ(
      sRead_Ini(pathOf("usr/bin/Settings.ini").toStdString(), "Form_Main", "Form_Main_Text_Voltage_Needed"),
      "9");
  EXPECT_EQ(sRead_Ini(userSettings().toStdString(), "Form_Main", "Form_Main_Text_Voltage_Needed"), "24");
  location = settingsLocation(bin);
  EXPECT_EQ(location.readPath, userSettings());
  EXPECT_FALSE(location.firstStart);
}

// A folder, a pipe or a dangling link of the file's name beside a portable copy takes no settings: they go to
// the user's folder, and the help opens only while no settings file exists there either.
TEST_F(ProgramFiles, NameTakenByNoFileSendsTheSettingsToTheUserFolder) {
  setFolderWritable(true);
  const std::function<bool()> takeName[] = {
      [&] { return QDir(folder()).mkdir(QStringLiteral("Settings.ini")); },
#ifndef _WIN32
      [&] { return ::mkfifo(settingsPath().toLocal8Bit().constData(), 0600) == 0; },
      [&] { return QFile::link(pathOf(QStringLiteral("nowhere/Settings.ini")), settingsPath()); },
#endif
  };
  for (const auto& take : takeName) {
    QFile::remove(settingsPath());
    QDir(folder()).rmdir(QStringLiteral("Settings.ini"));
    QDir(user_.path()).removeRecursively();
    ASSERT_TRUE(take());
    SettingsLocation location = settingsLocation(folder());
    EXPECT_EQ(location.readPath, userSettings());
    EXPECT_EQ(location.writePath, userSettings());
    EXPECT_TRUE(location.firstStart);
    {
      auto form = makeForm();
      ui(*form).Text_Voltage_Needed->setText("24");
      form->vSettings(kSave);
    }
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(sRead_Ini(userSettings().toStdString(), "Form_Main", "Form_Main_Text_Voltage_Needed"), "24");
    EXPECT_FALSE(settingsLocation(folder()).firstStart);
  }
}

// A save that no place takes is said once, naming the file.
TEST_F(ProgramFiles, SaveThatNoPlaceTakesIsSaidOnce) {
  QFile blocker(user_.filePath(QStringLiteral("config")));  // a file where the user's folder would be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  auto form = makeForm();
  form->vSettings(kSave);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "Не удалось записать файл настроек " +
                                   QDir::toNativeSeparators(userSettings()) +
                                   ". Настройки этого сеанса не сохранены.");
  EXPECT_EQ(messages_[0].icon, MessageIcon::kError);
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
