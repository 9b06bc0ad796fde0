// Settings and help file places of the window program.
#include "app/program_files.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "app/program_files_testing.h"
#include "app/window_texts.h"
#include "settings/module_ini_functions.h"

namespace tarvelin {

namespace {

// A real file made and removed: permission bits alone do not tell (the superuser, access lists on Windows,
// a read-only file system).
bool takesNewFiles(const QString& folder) {
  QTemporaryFile probe(folder + QStringLiteral("/.tarvelin-XXXXXX"));
  return probe.open();
}

QString configFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

}  // namespace

SettingsPlaces& settingsPlaces() {
  static SettingsPlaces places{takesNewFiles, configFolder};
  return places;
}

bool isInstalledProgram(const QString& programFolder) {
  const QString folder = QDir::cleanPath(programFolder);
  return QDir(folder).dirName() == QStringLiteral("bin") &&
         QFileInfo(folder + QStringLiteral("/../share/tarvelin")).isDir();
}

SettingsLocation settingsLocation(const QString& programFolder) {
  const QString name = QString::fromUtf8(window_texts::kSettingsFile);
  const QString beside = programFolder + QLatin1Char('/') + name;
  const SettingsPlaces& places = settingsPlaces();
  const QString user = places.userFolder() + QLatin1Char('/') + name;
  const bool besideExists = settingsFileExists(beside.toStdString());
  const bool userExists = settingsFileExists(user.toStdString());
  const bool firstStart = !besideExists && !userExists;
  // A folder, a pipe or a dangling link of the file's name takes no settings file.
  const QFileInfo besideFile(beside);
  const bool besideBlocked = (besideFile.exists() || besideFile.isSymLink()) && !besideExists;
  if (!isInstalledProgram(programFolder) && !besideBlocked && places.folderWritable(programFolder))
    return {beside, beside, firstStart};
  return {userExists || !besideExists ? user : beside, user, firstStart};
}

QString helpFilePath(const QString& programFolder) {
  const QString name = QString::fromUtf8(window_texts::kHelpFile);
  const QString beside = programFolder + QLatin1Char('/') + name;
  const QString installed = QDir::cleanPath(programFolder + QStringLiteral("/../share/tarvelin/") + name);
  for (const QString& path : {beside, installed}) {
    const QFileInfo file(path);
    if (file.isFile() && file.isReadable()) return path;
  }
  return beside;
}

}  // namespace tarvelin
