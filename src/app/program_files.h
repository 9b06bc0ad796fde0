// Where the window program keeps its files: the settings file and the help text, for a copy run from a
// folder of its own (portable) and for one installed where users cannot write.
#pragma once

#include <QString>

namespace tarvelin {

struct SettingsLocation {
  QString readPath;   // the file restored at start-up, whose existence closes the first-start help
  QString writePath;  // the file saved at close
};

// Beside the program when that folder takes new files (both paths there, as a portable copy always had it).
// Otherwise the save goes to Settings.ini in the user's configuration folder, and the restore reads that file
// when it exists, else the one beside the program.
SettingsLocation settingsLocation(const QString& programFolder);

// The help file beside the program, else the installed one (share/tarvelin/ under the program's prefix);
// the path beside the program when neither is a readable file.
QString helpFilePath(const QString& programFolder);

}  // namespace tarvelin
