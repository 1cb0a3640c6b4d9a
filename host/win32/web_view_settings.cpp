/*
 * Applies a fixed table of on/off switches to a web view. It fetches the view's settings object,
 * asks that for its ICoreWebView2Settings6 interface, then walks the table and calls the setter
 * each row points to. The first failure ends the walk with a ShellError and leaves the earlier
 * rows applied.
 */
#include "web_view_settings.h"

#include <string>

#include "hresult.h"
#include "shell.h"
#include "webview2_runtime.h"
#include "wide_text.h"
#include "win32_ptr.h"

namespace hollowgate {
namespace {

struct Setting {
    // Spliced into the error text, so it must fit there: a failure on the first row reads "cannot
    // turn scripts on".
    const char* name;
    // Setters inherited from older settings interfaces convert to this pointer type, so one table
    // holds them all.
    HRESULT (STDMETHODCALLTYPE ICoreWebView2Settings6::*put)(BOOL);
    BOOL value;
};

// The page talks to the host by web messages alone.
constexpr Setting kSettings[] = {
    {"scripts", &ICoreWebView2Settings6::put_IsScriptEnabled, TRUE},
    {"web messages", &ICoreWebView2Settings6::put_IsWebMessageEnabled, TRUE},
    {"the context menu", &ICoreWebView2Settings6::put_AreDefaultContextMenusEnabled, FALSE},
    {"developer tools", &ICoreWebView2Settings6::put_AreDevToolsEnabled, FALSE},
    {"zoom", &ICoreWebView2Settings6::put_IsZoomControlEnabled, FALSE},
    {"the status bar", &ICoreWebView2Settings6::put_IsStatusBarEnabled, FALSE},
    {"host objects", &ICoreWebView2Settings6::put_AreHostObjectsAllowed, FALSE},
    {"browser keys", &ICoreWebView2Settings6::put_AreBrowserAcceleratorKeysEnabled, FALSE},
    {"autofill", &ICoreWebView2Settings6::put_IsGeneralAutofillEnabled, FALSE},
    // Zoom control leaves the touch screen's pinch on.
    {"pinch zoom", &ICoreWebView2Settings6::put_IsPinchZoomEnabled, FALSE},
    {"swipe navigation", &ICoreWebView2Settings6::put_IsSwipeNavigationEnabled, FALSE},
};

}  // namespace

void configure_web_view_settings(ICoreWebView2& web_view) {
    ComPtr<ICoreWebView2Settings> settings;
    const HRESULT read = web_view.get_Settings(settings.put());
    if (FAILED(read)) throw ShellError(describe("cannot read the web view's settings", read));
    // Empty when the object does not offer this interface, which is how an older runtime shows
    // itself here.
    const auto all = settings.query<ICoreWebView2Settings6>(IID_ICoreWebView2Settings6);
    if (!all) {
        throw ShellError("the WebView2 runtime lacks the settings the game needs; it needs " +
                         to_utf8(kOldestRuntime) + " or later");
    }
    for (const Setting& setting : kSettings) {
        const HRESULT result = (all.get()->*setting.put)(setting.value);
        if (FAILED(result)) {
            throw ShellError(describe(
                std::string("cannot turn ") + setting.name + (setting.value ? " on" : " off"),
                result));
        }
    }
}

}  // namespace hollowgate
