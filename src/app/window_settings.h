// vSettings: the window's input controls and position restored from and saved to the settings file.
#pragma once

namespace tarvelin {

class Form_Main;

inline constexpr int kRestore = 0;
inline constexpr int kSave = 1;

// Restores (kRestore) or saves (kSave) the text fields, option buttons and check boxes of `form` in its
// control order under the section named after the window, then the window position in Program_Settings.
// Restore reads form.settingsSource() and does nothing when that file does not exist; a stored value that
// does not fit its control stops the restore there with the standard failure message. Save writes
// form.settingsPath() and says once when the file took not every entry. Any other direction does nothing.
void vSettings(Form_Main& form, int direction);

}  // namespace tarvelin
