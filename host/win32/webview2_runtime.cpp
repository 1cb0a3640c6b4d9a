/*
 * Asks the loader which runtime it would pick and throws unless that one is recent enough.
 */
#include "webview2_runtime.h"

#include <windows.h>
// After windows.h, which it needs.
#include <WebView2.h>

#include <string>

#include "shell.h"
#include "wide_text.h"
#include "win32_ptr.h"

namespace hollowgate {

void require_webview2_runtime() {
    wchar_t* found = nullptr;
    const HRESULT result = GetAvailableCoreWebView2BrowserVersionString(nullptr, &found);
    // Takes ownership before the first throw, so the string is freed on every path.
    const TaskString owned(found);
    if (FAILED(result) || !found) throw ShellError(kRuntimeMissing);
    const std::wstring version(found);
    int order = 0;
    if (FAILED(CompareBrowserVersions(version.c_str(), kOldestRuntime, &order)) || order < 0) {
        throw ShellError("the WebView2 runtime " + to_utf8(version) + kRuntimeTooOld +
                         to_utf8(kOldestRuntime) + " or later");
    }
}

}  // namespace hollowgate
