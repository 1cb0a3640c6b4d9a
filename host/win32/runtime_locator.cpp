/*
 * Looks for the WebView2 client library on disk and reports its path and kind. The search goes
 * through the functions in RuntimeSearch, so it touches neither registry nor file system itself;
 * system_runtime_search fills them with the real ones. A folder named in the environment settles
 * the matter, for good or ill, before the registry is read.
 */
#include "runtime_locator.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <vector>

#include "wide_text.h"
#include "win32_ptr.h"

namespace hollowgate {
namespace {

// The order is the order of preference, and the search reverses it on request, so a new entry must
// go in its proper place.
constexpr std::array<const wchar_t*, 4> kChannels = {
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",  // Stable
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",  // Beta
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",  // Dev
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",  // Canary
};

// Trailing separators go first, so a folder given with or without one yields the same path.
std::wstring client_library_in(std::wstring folder) {
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

std::optional<std::wstring> read_registry_string(RegistryHive hive, const std::wstring& key,
                                                 const std::wstring& value) {
    HKEY opened = nullptr;
    const HKEY root = hive == RegistryHive::machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &opened) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    const UniqueKey owned(opened);
    // The first call only asks for the size, in bytes and with the terminating null. Less than one
    // character counts as no value.
    DWORD bytes = 0;
    if (RegGetValueW(opened, nullptr, value.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        bytes < sizeof(wchar_t)) {
        return std::nullopt;
    }
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    // A value that has grown since the size was asked no longer fits, and the call fails rather
    // than cutting it short.
    if (RegGetValueW(opened, nullptr, value.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Drops the terminating null: a value of 4 characters comes as 10 bytes, makes a text of 5 and
    // ends up as 4.
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

std::optional<std::wstring> read_environment(const std::wstring& name) {
    // This size includes the terminating null, so a variable that is set but empty gives 1 and
    // only a missing one gives 0. The second call returns the length without the null, which trims
    // it off.
    const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name.c_str(), value.data(), size));
    return value;
}

// Drive-absolute ("C:\\…"), rooted ("\\…") and UNC paths are not relative.
bool is_relative(const std::wstring& path) {
    if (path.starts_with(L'\\') || path.starts_with(L'/')) return false;
    // A path such as C:runtime, with no separator after the colon, also counts as not relative.
    return !(path.size() >= 2 && path[1] == L':');
}

std::wstring executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A name that does not fit is cut short and the returned length equals the buffer size, so
        // only a smaller length is complete. Otherwise the buffer doubles, 260 to 520 and so on,
        // because paths can be longer than MAX_PATH.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    path.resize(path.rfind(L'\\'));
    return path;
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

FoundRuntime find_webview2_runtime(const RuntimeSearch& search) {
    // A variable that is set but empty is treated like one that is not set.
    if (auto folder = search.environment(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
        folder && !folder->empty()) {
        // With the program in C:\Game, the value runtime becomes C:\Game\runtime, whatever the
        // current directory is.
        if (is_relative(*folder)) folder = search.executable_folder + L"\\" + *folder;
        std::wstring library = client_library_in(*folder);
        if (!search.file_exists(library)) {
            throw ShellError("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names " + to_utf8(*folder) +
                             ", which holds no WebView2 runtime");
        }
        return FoundRuntime{.client_library = std::move(library),
                            .kind = RuntimeKind::fixed_version};
    }
    std::vector<const wchar_t*> channels(kChannels.begin(), kChannels.end());
    // An unset variable compares unequal to the text, so the usual order stays.
    if (search.environment(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE") == L"1") {
        std::reverse(channels.begin(), channels.end());
    }
    for (const wchar_t* channel : channels) {
        const std::wstring key =
            std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + channel;
        for (RegistryHive hive : {RegistryHive::machine, RegistryHive::user}) {
            const auto folder = search.registry(hive, key, L"EBWebView");
            // A missing or empty entry is no error here; the next hive or channel is tried.
            if (!folder || folder->empty()) continue;
            std::wstring library = client_library_in(*folder);
            if (search.file_exists(library)) {
                return FoundRuntime{.client_library = std::move(library),
                                    .kind = RuntimeKind::installed};
            }
        }
    }
    throw ShellError(kRuntimeMissing);
}

// The program's folder is worked out right here, while the three functions read the system only
// when the search calls them.
RuntimeSearch system_runtime_search() {
    return {.environment = read_environment,
            .registry = read_registry_string,
            .file_exists = is_file,
            .executable_folder = executable_folder()};
}

}  // namespace hollowgate
