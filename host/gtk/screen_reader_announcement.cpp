#include "screen_reader_announcement.h"

#include <string>

namespace hollowgate {

void prepare_screen_reader_announcements(GtkWindow* window) {
    const gchar* title = gtk_window_get_title(window);
    if (AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(window));
        accessible && title) {
        atk_object_set_name(accessible, title);
    }
}

// The engine reports no live region that the desktop's readers follow from an
// application of its own (Orca 43 has no live regions for it; Orca 48 follows
// them only in a browser's tab). Both say a change of the active window's
// accessible name wherever their focus is; the window's title, which window
// lists show, stays as it is.
void announce_to_screen_readers(GtkWidget* window, std::string_view text) {
    if (!window || text.empty()) return;
    AtkObject* accessible = gtk_widget_get_accessible(window);
    if (!accessible) return;
    std::string name(text);
    // A name that did not change is not told: the same answer twice still is.
    if (const gchar* current = atk_object_get_name(accessible); current && name == current) {
        name += "\u200B";
    }
    atk_object_set_name(accessible, name.c_str());
}

}  // namespace hollowgate
