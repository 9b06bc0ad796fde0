// For tests only (no file of the program includes it): the places settingsLocation() looks at.
#pragma once

#include <QString>
#include <functional>

namespace tarvelin {

struct SettingsPlaces {
  // Whether the program's folder takes a new file.
  std::function<bool(const QString& folder)> folderWritable;
  // The user's configuration folder of the program.
  std::function<QString()> userFolder;
};

// The places in use; a test sets its own and puts the old ones back.
SettingsPlaces& settingsPlaces();

}  // namespace tarvelin
