// Placeholder settings file layer until the real one lands.
#include "settings/module_ini_functions.h"

namespace tarvelin {
std::string sRead_Ini(const std::string&, const std::string&, const std::string&) { return {}; }
void vWrite_Ini(const std::string&, const std::string&, const std::string&, const std::string&) {}
}  // namespace tarvelin
