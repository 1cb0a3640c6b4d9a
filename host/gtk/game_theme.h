#pragma once

#include <gtk/gtk.h>

namespace hollowgate {

// The name GTK_THEME gives the game's own theme (host/gtk/theme/).
inline constexpr char kGameThemeName[] = "HollowgateDOS";

// Run before GTK starts. Makes GTK draw with the game's compiled-in theme,
// unless the player names a theme in GTK_THEME: the desktop's theme would
// take tens of milliseconds of the start to load and is never seen while the
// web view covers the whole screen.
void use_game_theme();

// Once the window is out of fullscreen, what GTK draws around the page (a
// Wayland desktop's title bar) can be seen, and so is a dialog: from then on
// they follow the desktop's theme, as every other window does. Does nothing when the player
// named a theme, which GTK already uses.
void follow_desktop_theme(GdkScreen* screen);

}  // namespace hollowgate
