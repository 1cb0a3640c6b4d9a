#pragma once

// Which WebView2 runtime the game will run on, as Microsoft's loader sees it:
// the same search (policies, environment, fixed-version folder, channels) that
// it makes when the environment is created.
namespace hollowgate {

inline constexpr char kRuntimeMissing[] = "the WebView2 runtime is not installed";
inline constexpr char kRuntimeTooOld[] = " is too old: the game needs ";
// The first runtime with every interface the host uses (ICoreWebView2Settings6
// is the newest of them).
inline constexpr wchar_t kOldestRuntime[] = L"94.0.992.31";

// Throws ShellError when the loader finds no runtime, or one older than
// kOldestRuntime.
void require_webview2_runtime();

}  // namespace hollowgate
