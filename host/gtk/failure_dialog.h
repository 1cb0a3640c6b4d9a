#pragma once

#include <string_view>

namespace hollowgate {

// Whether standard input, output or error is a terminal: a game started from
// the desktop's menu has none, and nobody reads what it writes there.
bool has_terminal();

// Shows a failure's one line in a message dialog with the game's title and
// one button, and returns once it is closed.
void show_failure_dialog(std::string_view line);

}  // namespace hollowgate
