/*
 * Decides at startup where failure lines go: to an existing standard error, to the parent's
 * console, or to a message box. For the box, the line's own wording picks the notice, so the texts
 * matched here must stay in step with the lines that are reported.
 */
#include "failure_notice.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "identity.h"
#include "process_exit.h"
#include "webview2_runtime.h"
#include "wide_text.h"

namespace hollowgate {
namespace {

constexpr char kRuntimeDownloadPage[] = "https://developer.microsoft.com/microsoft-edge/webview2/";

// The runtime is the one failure a player can mend; say how.
std::string notice_for(std::string_view line) {
    const std::string name(kDisplayName);
    const std::string mend =
        std::string("Get it from ") + kRuntimeDownloadPage + " and start " + name + " again.";
    if (line.ends_with(kRuntimeMissing)) {
        return name + " needs the Microsoft Edge WebView2 Runtime, which is not installed on " +
               "this computer.\n\n" + mend;
    }
    // Searched for anywhere in the line, not just at its end, and the whole line is quoted in the
    // notice.
    if (line.find(kRuntimeTooOld) != std::string_view::npos) {
        return name + " needs a newer Microsoft Edge WebView2 Runtime:\n\n" + std::string(line) +
               "\n\n" + mend;
    }
    return name + " could not go on:\n\n" + std::string(line);
}

void show_failure_box(std::string_view line) {
    MessageBoxW(nullptr, to_utf16(notice_for(line)).c_str(), to_utf16(kDisplayName).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace

void report_failures_where_the_player_sees_them() {
    // A handle that is already there, such as a redirection to a file, is left alone.
    if (GetStdHandle(STD_ERROR_HANDLE)) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // Attaching does not reconnect the C library's stderr, so it is reopened on the console.
        static_cast<void>(std::freopen("CONOUT$", "w", stderr));
        return;
    }
    set_failure_notice(show_failure_box);
}

}  // namespace hollowgate
