#pragma once
#include <string>

namespace platform {

// A new random (version 4) GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": braces, upper case, 38 characters.
std::string NewGuidText();

}  // namespace platform
