// vSettings: the window's input controls and position restored from and saved to the settings file.
#pragma once

#include <QString>
#include <vector>

#include "app/window_controls.h"

class QWidget;

namespace tarvelin {

inline constexpr int kRestore = 0;
inline constexpr int kSave = 1;

// What the settings file keeps of a window: its controls, its position and the open dialog's folder.
struct SettingsScope {
  QWidget& window;  // its object name names the section; its position is kept; messages go over it
  const std::vector<WindowControl>& controls;  // in the order of the entries
  QString readPath;                            // restored from
  QString writePath;                           // saved to
  QString& dialogFolder;                       // the open dialog's folder
};

// Restores (kRestore) or saves (kSave) the text fields, option buttons, check boxes and combo boxes (the data
// of the current item) of the scope in its
// control order under the section named after the window, then the window position in Program_Settings.
// Restore reads `readPath` and does nothing when that file does not exist; a stored value that does not
// fit its control stops the restore there with the standard failure message. Save writes `writePath` and
// says once when the file took not every entry. Any other direction does nothing.
void vSettings(const SettingsScope& scope, int direction);

// Before a first save into the user's folder (`path`), the file the restore read beside the program
// (`source`) is copied there, so that whatever else that file holds carries over; the folder is made as
// needed. Nothing happens when `path` exists or is `source`.
void prepareSettingsFile(const QString& path, const QString& source);

}  // namespace tarvelin
