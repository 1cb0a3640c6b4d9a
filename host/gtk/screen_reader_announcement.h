#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace hollowgate {

// Names the window's accessible after its title, which the first
// announcement needs: ATK tells readers of a name that replaces another,
// never of the first one set.
void prepare_screen_reader_announcements(GtkWindow* window);

// Has screen readers say `text` while their focus stays where it is.
void announce_to_screen_readers(GtkWidget* window, std::string_view text);

}  // namespace hollowgate
