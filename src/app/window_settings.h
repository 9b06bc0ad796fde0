// vSettings: the window's input controls and position restored from and saved to the settings file.
#pragma once

#include <QString>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/window_controls.h"

class QWidget;

namespace tarvelin {

inline constexpr int kRestore = 0;
inline constexpr int kSave = 1;

// An entry of the settings file: its section and key.
using SettingsEntry = std::pair<std::string, std::string>;

// The entries a restore could not apply although they held a text, each with the text a save would have
// written for it when start-up ended (noteUnrestoredAtStart). The save leaves such an entry as the file
// holds it while its control still shows that text, so that a value the program cannot read (a hand-edited
// file, a later version's value) is never replaced by the initial value that stood in for it.
using UnrestoredEntries = std::map<SettingsEntry, std::string>;

// What the settings file keeps of a window: its controls, its position and the open dialog's folder.
struct SettingsScope {
  QWidget& window;  // its object name names the section; its position is kept; messages go over it
  const std::vector<WindowControl>& controls;  // in the order of the entries
  QString readPath;                            // restored from
  QString writePath;                           // saved to
  QString& dialogFolder;                       // the open dialog's folder
  UnrestoredEntries& unrestored;               // filled by the restore, read by the save
};

// Restores (kRestore) or saves (kSave) the text fields, option buttons, check boxes and combo boxes (the data
// of the current item) of the scope in its control order under the section named after the window, then the
// window position and the dialog's folder in Program_Settings.
// Restore reads `readPath` and does nothing when that file does not exist. Each entry is restored on its own:
// a missing one leaves its control as it is; one whose text does not fit its control leaves it as it is
// too, and the restore ends with one standard failure message naming the first such entry and its text, and
// the others after it. Save writes `writePath`, but not the entries the restore could not apply whose
// controls have not changed since (`unrestored`), and says once when the file took not every entry. Any
// other direction does nothing.
void vSettings(const SettingsScope& scope, int direction);

// Notes what the controls of the entries that did not restore show once start-up has settled them (the
// default mode chosen, say): the save compares with that.
void noteUnrestoredAtStart(const SettingsScope& scope);

// Before a first save into the user's folder (`path`), the file the restore read beside the program
// (`source`) is copied there, so that whatever else that file holds carries over; the folder is made as
// needed. Nothing happens when `path` exists or is `source`.
void prepareSettingsFile(const QString& path, const QString& source);

}  // namespace tarvelin
