#include "game_theme.h"

#include <glib.h>

#include <string>

extern "C" {
#include "theme_resource.h"
}

namespace hollowgate {

void use_game_theme() {
    // Stays registered for the life of the process, as GTK may load the
    // theme again whenever the desktop's settings change.
    hollowgate_theme_register_resource();
    g_setenv("GTK_THEME", std::string(kGameThemeName).c_str(), FALSE);
}

}  // namespace hollowgate
