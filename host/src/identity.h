#pragma once

#include <string_view>

namespace hollowgate {

inline constexpr std::string_view kProductName = "hollowgatedos";
// Names the program to the desktop and names its data folder: changing it
// loses every player's saved record.
inline constexpr std::string_view kIdentifier = "var.evuvovezezuvu.zuz";

}  // namespace hollowgate
