// The DPI functions are declared for Windows 10 and later only.
#define WINVER 0x0A00
// Both macros must be set before windows.h is first included, which test_probe.h does.
#define _WIN32_WINNT 0x0A00
#include "test_probe.h"

#include <iostream>
#include <string>

#include "json_string.h"

namespace hollowgate {

void report_forwarded_launch(const ForwardedLaunch& launch) {
    std::string line = "{\"forwarded\":{\"directory\":" + json_string(launch.working_directory) +
                       ",\"arguments\":[";
    // The comma goes before each argument but the first, so no arguments give an empty array.
    for (std::size_t i = 0; i < launch.arguments.size(); ++i) {
        if (i) line += ',';
        line += json_string(launch.arguments[i]);
    }
    // endl flushes, so a reader on a pipe gets the line while the program is still running.
    std::cout << line << "]}}" << std::endl;
}

void report_window_dpi(HWND window) {
    const DPI_AWARENESS awareness =
        GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(window));
    std::cout << "{\"dpi\":{\"window\":" << GetDpiForWindow(window)
              << ",\"awareness\":" << static_cast<int>(awareness) << "}}" << std::endl;
}

}  // namespace hollowgate
