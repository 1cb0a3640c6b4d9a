#pragma once

#include <windows.h>

#include "launch_message.h"

namespace hollowgate {

// Test builds only: each launch handed over by another copy is written to
// standard output as one JSON line, so tests see what the running copy got.
void report_forwarded_launch(const ForwardedLaunch& launch);

// Test builds only: the DPI the window is drawn for and its DPI awareness
// (0 unaware, 1 system, 2 per monitor), as one JSON line.
void report_window_dpi(HWND window);

}  // namespace hollowgate
