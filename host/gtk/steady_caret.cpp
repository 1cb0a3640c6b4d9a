#include "steady_caret.h"

#include <gtk/gtk.h>

namespace hollowgate {

// Over eight days. GTK's own text widgets reckon a third of the period times
// three in an int; a longer period overflows there and hides their caret.
constexpr gint kCaretBlinkPeriodMs = G_MAXINT / 3;

void keep_caret_steady() {
    // Set by the program, these outrank the desktop's settings, later changes included.
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", TRUE, "gtk-cursor-blink-time",
                 kCaretBlinkPeriodMs, nullptr);
}

}  // namespace hollowgate
