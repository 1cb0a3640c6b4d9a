#include "steady_caret.h"

#include <gtk/gtk.h>

namespace hollowgate {

void keep_caret_steady() {
    // Set by the program, these outrank the desktop's settings, later changes included.
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", TRUE, "gtk-cursor-blink-time",
                 G_MAXINT, nullptr);
}

}  // namespace hollowgate
