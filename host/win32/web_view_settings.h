#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <WebView2.h>

// Nothing of a browser in the game's web view.
namespace hollowgate {

// Scripts and web messages on; context menu, developer tools, zoom (keys and
// pinch), swipe navigation, autofill, status bar, host objects and browser
// keys off. Throws ShellError when a setting cannot be made, or when the
// runtime is too old to offer them all.
void configure_web_view_settings(ICoreWebView2& web_view);

}  // namespace hollowgate
