#pragma once

// A Windows program started from its icon has no console: its one line on
// standard error would go nowhere.
namespace hollowgate {

// Connects standard error to the console the program was started from, if
// any; where there is none, fail() also shows its line in a message box.
void report_failures_where_the_player_sees_them();

}  // namespace hollowgate
