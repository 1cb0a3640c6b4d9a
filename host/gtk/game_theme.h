#pragma once

#include <string_view>

namespace hollowgate {

// The name GTK_THEME gives the game's own theme (host/gtk/theme/).
inline constexpr std::string_view kGameThemeName = "HollowgateDOS";

// Run before GTK starts. Makes GTK draw with the game's compiled-in theme,
// unless the player names a theme in GTK_THEME: the desktop's theme would
// take tens of milliseconds of the start to load and is never seen, since
// the web view covers the whole window.
void use_game_theme();

}  // namespace hollowgate
