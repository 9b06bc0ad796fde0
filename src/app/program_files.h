// Where the window program keeps its files: the settings file and the help text, for a copy run from a
// folder of its own (portable) and for an installed one.
#pragma once

#include <QString>

namespace tarvelin {

struct SettingsLocation {
  QString readPath;   // the file restored at start-up
  QString writePath;  // the file saved at close
  // No settings file beside the program nor in the user's folder: the help opens by itself.
  bool firstStart = false;
};

// A portable copy keeps Settings.ini beside the program (both paths there, as it always had it) while that
// folder takes new files and nothing else there bears the file's name (a folder, a pipe). An installed
// program (see isInstalledProgram), or a copy whose folder cannot keep the file, saves it in the user's
// configuration folder, whatever the rights of the program's folder (the superuser's save too), and restores
// that file when it exists, else the one beside the program.
SettingsLocation settingsLocation(const QString& programFolder);

// Whether the program in `programFolder` is installed: the folder is the bin folder of an installation prefix
// that holds the program's data folder, `<prefix>/bin` beside `<prefix>/share/tarvelin`, as the package and
// `cmake --install` lay it out. A portable copy has its help beside it and no such folder.
bool isInstalledProgram(const QString& programFolder);

// The help file beside the program, else the installed one (share/tarvelin/ under the program's prefix);
// the path beside the program when neither is a readable file.
QString helpFilePath(const QString& programFolder);

}  // namespace tarvelin
