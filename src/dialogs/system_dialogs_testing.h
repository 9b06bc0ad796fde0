// For tests only (no file of the program includes it): stand-ins in the place of the system's dialogs.
#pragma once

#include "dialogs/system_dialogs.h"

namespace tarvelin {

// The system's own dialogs, whatever stands in their place.
SystemDialogs& realSystemDialogs();

// Makes systemDialogs() return `dialogs` (nullptr: the system's own again); returns what stood there
// before, nullptr for the system's own.
SystemDialogs* replaceSystemDialogs(SystemDialogs* dialogs);

}  // namespace tarvelin
