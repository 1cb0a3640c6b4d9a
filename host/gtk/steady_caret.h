#pragma once

namespace hollowgate {

// Run once GTK has started, before the web view exists. Keeps the input
// line's caret lit instead of blinking: WebKitGTK blinks it with a rendering
// update through its display link every half second, about 1 % of a core while
// the player only looks, and where the desktop turns blinking off it redraws
// the caret 60 times a second instead (2.50, 2.52). Blinking stays on, with a
// period of days, which costs nothing.
void keep_caret_steady();

}  // namespace hollowgate
