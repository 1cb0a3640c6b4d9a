#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace hollowgate {

// Whether standard input, output or error is a terminal: a game started from
// the desktop's menu has none, and nobody reads what it writes there.
bool has_terminal();

// Shows a failure's one line in a message dialog with the game's title and
// one button, over `parent` if there is one, and returns once it is closed.
void show_failure_dialog(GtkWindow* parent, std::string_view line);

}  // namespace hollowgate
