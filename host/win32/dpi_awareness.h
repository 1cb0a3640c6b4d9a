#pragma once

// On a scaled screen Windows stretches the window of a program that is not
// DPI aware as a bitmap, and the console's text comes out blurred.
namespace hollowgate {

// Makes the process per-monitor DPI aware, so the web view draws at the
// screen's own resolution. Set in code, before any window exists; the
// manifest carries no DPI setting. Older Windows get the best they know.
void become_per_monitor_dpi_aware();

}  // namespace hollowgate
