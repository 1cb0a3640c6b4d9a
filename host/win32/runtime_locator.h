#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell.h"

// Finds the WebView2 runtime the way the vendor's loader does, without it.
namespace hollowgate {

enum class RegistryHive { machine, user };

// What the search reads from the system; tests pass their own.
struct RuntimeSearch {
    std::function<std::optional<std::wstring>(const std::wstring& name)> environment;
    // A REG_SZ value read through the 32-bit registry view.
    std::function<std::optional<std::wstring>(RegistryHive, const std::wstring& key,
                                              const std::wstring& value)>
        registry;
    std::function<bool(const std::wstring& path)> file_exists;
    // A relative fixed-version folder is taken relative to this one.
    std::wstring executable_folder;
};

enum class RuntimeKind : int { installed = 0, fixed_version = 1 };

struct FoundRuntime {
    std::wstring client_library;  // …\EBWebView\x64\EmbeddedBrowserWebView.dll
    RuntimeKind kind;
};

inline constexpr char kRuntimeMissing[] = "the WebView2 runtime is not installed";

// A fixed-version folder named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER is the
// runtime to use: one that holds none is an error, not a reason to take
// another. Otherwise the installed channels, Stable to Canary (Canary to
// Stable when WEBVIEW2_RELEASE_CHANNEL_PREFERENCE is 1), each machine-wide
// before per user; a folder without the client library is passed over.
// Throws ShellError, saying why, when there is no runtime to use.
FoundRuntime find_webview2_runtime(const RuntimeSearch& search);

RuntimeSearch system_runtime_search();

}  // namespace hollowgate
