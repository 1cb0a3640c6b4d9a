/*
 * Tests the search for a WebView2 runtime, mostly against a made-up machine. FakeSystem holds the
 * environment, registry values and files as plain containers, and its search method wraps them in
 * the callbacks that find_webview2_runtime asks. Each case fills a new FakeSystem, runs the search
 * and compares the client library's path and the kind of runtime, or the error text. The last test
 * instead runs the callbacks of system_runtime_search on the real registry, environment and disk.
 */
#include "runtime_locator.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <variant>

namespace {

using hollowgate::find_webview2_runtime;
using hollowgate::RegistryHive;
using hollowgate::RuntimeKind;

const std::wstring kStable = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
const std::wstring kBeta = L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
const std::wstring kCanary = L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
// Starts with a backslash, so it is appended to a folder that has none at its end.
const std::wstring kLibrary = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// A system made of an environment, registry values and existing files.
struct FakeSystem {
    std::map<std::wstring, std::wstring> environment;
    // Keyed by hive and channel, so one channel can be installed both machine-wide and per user,
    // in different folders.
    std::map<std::tuple<RegistryHive, std::wstring>, std::wstring> channels;  // EBWebView values
    std::set<std::wstring> files;
    std::wstring executable_folder = L"C:\\Program";

    // The callbacks keep a pointer to this object, so it must outlive the search. Changes to its
    // maps show through at once, but the executable's folder is copied.
    hollowgate::RuntimeSearch search() const {
        return {
            .environment = [this](const std::wstring& name) -> std::optional<std::wstring> {
                const auto found = environment.find(name);
                if (found == environment.end()) return std::nullopt;
                return found->second;
            },
            .registry = [this](RegistryHive hive, const std::wstring& key,
                               const std::wstring& value) -> std::optional<std::wstring> {
                // Only the EBWebView value under this prefix is answered; the rest of the key is
                // the channel. A lookup under another key or value name finds nothing, so the test
                // fails if the locator asks elsewhere.
                const std::wstring prefix = L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\";
                if (value != L"EBWebView" || !key.starts_with(prefix)) return std::nullopt;
                const auto found = channels.find({hive, key.substr(prefix.size())});
                if (found == channels.end()) return std::nullopt;
                return found->second;
            },
            .file_exists = [this](const std::wstring& path) { return files.contains(path); },
            .executable_folder = executable_folder,
        };
    }

    // Sets both halves of an installation: the registry value naming the folder and the client
    // library inside it. A test that needs only one half fills the containers itself.
    void install(RegistryHive hive, const std::wstring& channel, const std::wstring& folder) {
        channels[{hive, channel}] = folder;
        files.insert(folder + kLibrary);
    }
};

// The runtime found, or the reason given for finding none.
std::variant<hollowgate::FoundRuntime, std::string> search_on(const FakeSystem& system) {
    try {
        return find_webview2_runtime(system.search());
    } catch (const hollowgate::ShellError& error) {
        return error.what();
    }
}

TEST(RuntimeLocator, SaysSoOnAMachineWithoutTheRuntime) {
    // If a runtime were found, std::get would throw, and that too fails the test.
    EXPECT_EQ(std::get<std::string>(search_on(FakeSystem{})),
              "the WebView2 runtime is not installed");
}

TEST(RuntimeLocator, FindsTheInstalledRuntimeInSearchOrder) {
    const std::wstring machine_stable = L"C:\\Program Files (x86)\\WebView2\\120.0.0.0";
    const std::wstring user_stable = L"C:\\Users\\p\\AppData\\Local\\WebView2\\121.0.0.0";
    const std::wstring user_beta = L"C:\\Users\\p\\AppData\\Local\\Beta\\122.0.0.0";
    const std::wstring machine_canary = L"C:\\Canary\\125.0.0.0";
    struct Case {
        const char* what;
        std::vector<std::tuple<RegistryHive, std::wstring, std::wstring>> installed;
        std::map<std::wstring, std::wstring> environment;
        std::wstring expected_folder;
    };
    // Each case isolates one rule of the order. The beta case has version 122 against stable 121,
    // so picking the highest version would fail. The two canary cases install the same runtimes
    // and differ only in the preference, "1" or "0".
    const Case cases[] = {
        {"machine-wide stable",
         {{RegistryHive::machine, kStable, machine_stable}},
         {},
         machine_stable},
        {"per user when not machine-wide",
         {{RegistryHive::user, kStable, user_stable}},
         {},
         user_stable},
        {"machine-wide before per user",
         {{RegistryHive::user, kStable, user_stable},
          {RegistryHive::machine, kStable, machine_stable}},
         {},
         machine_stable},
        {"stable before a newer beta",
         {{RegistryHive::user, kBeta, user_beta}, {RegistryHive::user, kStable, user_stable}},
         {},
         user_stable},
        {"canary first when preferred",
         {{RegistryHive::machine, kStable, machine_stable},
          {RegistryHive::machine, kCanary, machine_canary}},
         {{L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1"}},
         machine_canary},
        {"any other preference keeps the order",
         {{RegistryHive::machine, kStable, machine_stable},
          {RegistryHive::machine, kCanary, machine_canary}},
         {{L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"0"}},
         machine_stable},
    };
    // A new system for each case keeps installations from leaking into the next one.
    for (const Case& c : cases) {
        FakeSystem system;
        for (const auto& [hive, channel, folder] : c.installed)
            system.install(hive, channel, folder);
        system.environment = c.environment;
        const auto found = find_webview2_runtime(system.search());
        EXPECT_EQ(found.client_library, c.expected_folder + kLibrary) << c.what;
        EXPECT_EQ(found.kind, RuntimeKind::installed) << c.what;
    }
}

TEST(RuntimeLocator, PassesOverAFolderWithoutTheClientLibrary) {
    FakeSystem system;
    // Registers the folder but adds no file, as if the runtime had been deleted and its registry
    // value left behind. The search must go on to the beta, which comes later in the order.
    system.channels[{RegistryHive::machine, kStable}] = L"C:\\Removed\\119.0.0.0";
    system.install(RegistryHive::user, kBeta, L"C:\\Beta\\122.0.0.0");
    EXPECT_EQ(find_webview2_runtime(system.search()).client_library,
              L"C:\\Beta\\122.0.0.0" + kLibrary);
}

// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names the runtime to use, whatever is
// installed; a relative one is relative to the executable's folder.
TEST(RuntimeLocator, AFixedVersionFolderIsTheRuntimeToUse) {
    const std::wstring program_folder = L"C:\\Games\\HollowgateDOS";
    struct Case {
        const char* what;
        std::wstring variable;
        std::wstring runtime_folder;  // where a runtime is, besides the installed one
        // The type held tells the outcome: a wide string is the expected library path, a narrow
        // one the expected error.
        std::variant<std::wstring, std::string> expected;  // client library, or the error
    };
    const Case cases[] = {
        {"absolute, with a trailing backslash", L"D:\\Fixed\\", L"D:\\Fixed",
         L"D:\\Fixed" + kLibrary},
        {"a UNC path", L"\\\\server\\share\\rt", L"\\\\server\\share\\rt",
         L"\\\\server\\share\\rt" + kLibrary},
        {"relative to the executable", L"runtime", program_folder + L"\\runtime",
         program_folder + L"\\runtime" + kLibrary},
        {"relative, upwards", L"..\\shared\\rt", program_folder + L"\\..\\shared\\rt",
         program_folder + L"\\..\\shared\\rt" + kLibrary},
        {"holding no runtime: an error, not the installed one", L"D:\\Empty", L"",
         "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names D:\\Empty, which holds no WebView2 runtime"},
        {"relative, holding no runtime", L"runtime", L"",
         "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names C:\\Games\\HollowgateDOS\\runtime, which "
         "holds no WebView2 runtime"},
        {"empty: ignored", L"", L"", L"C:\\Installed\\120.0.0.0" + kLibrary},
    };
    for (const Case& c : cases) {
        FakeSystem system;
        system.executable_folder = program_folder;
        // An installed runtime is present in every case, so falling back to it wrongly would show
        // up as a found library where an error is expected.
        system.install(RegistryHive::machine, kStable, L"C:\\Installed\\120.0.0.0");
        // Set even when empty, so the last case tests an empty value and not a missing variable.
        system.environment[L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = c.variable;
        if (!c.runtime_folder.empty()) system.files.insert(c.runtime_folder + kLibrary);
        const auto result = search_on(system);
        if (const auto* library = std::get_if<std::wstring>(&c.expected)) {
            const auto* found = std::get_if<hollowgate::FoundRuntime>(&result);
            // The streamed part runs only when the check fails, when result does hold the error
            // string.
            ASSERT_TRUE(found) << c.what << ": " << std::get<std::string>(result);
            EXPECT_EQ(found->client_library, *library) << c.what;
            // The kind follows from the variable: empty means the installed runtime was used,
            // otherwise the fixed one.
            EXPECT_EQ(found->kind,
                      c.variable.empty() ? RuntimeKind::installed : RuntimeKind::fixed_version)
                << c.what;
        } else {
            const auto* why = std::get_if<std::string>(&result);
            ASSERT_TRUE(why) << c.what;
            EXPECT_EQ(*why, std::get<std::string>(c.expected)) << c.what;
        }
    }
}

TEST(SystemRuntimeSearch, ReadsStringsFromTheRegistryTheEnvironmentAndTheDisk) {
    const std::wstring key = L"SOFTWARE\\HollowgateDOS-test";
    const std::wstring folder = L"C:\\Fake\\120.0.0.0";
    HKEY created = nullptr;
    // Uses a key of its own under the current user, written through the 32-bit view. A failure
    // stops the test before the handle is used.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and counts the terminating null: 17 characters and the null make 36
    // bytes.
    RegSetValueExW(created, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    // A value that exists but is no string, to check that it reads as missing.
    const DWORD number = 7;
    RegSetValueExW(created, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                   sizeof number);
    RegCloseKey(created);

    const auto search = hollowgate::system_runtime_search();
    EXPECT_EQ(search.registry(RegistryHive::user, key, L"EBWebView"), folder);
    EXPECT_EQ(search.registry(RegistryHive::user, key, L"Number"), std::nullopt);
    EXPECT_EQ(search.registry(RegistryHive::user, key, L"Missing"), std::nullopt);
    // The key was made only for the user, so finding it here would mean the hive is ignored.
    EXPECT_EQ(search.registry(RegistryHive::machine, key, L"EBWebView"), std::nullopt);
    // The checks above are EXPECTs, which let the test go on, so the key is removed even after one
    // fails.
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());

    // The accented letter checks that text outside ASCII comes through unchanged.
    SetEnvironmentVariableW(L"HOLLOWGATE_TEST_VARIABLE", L"caf\u00e9");
    EXPECT_EQ(search.environment(L"HOLLOWGATE_TEST_VARIABLE"), L"caf\u00e9");
    EXPECT_EQ(search.environment(L"HOLLOWGATE_TEST_UNSET"), std::nullopt);

    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    EXPECT_TRUE(search.file_exists(program));
    std::wstring folder_of_program(program);
    // Cuts the last backslash as well: C:\out\tests.exe gives C:\out, the form the search must
    // report.
    folder_of_program.resize(folder_of_program.rfind(L'\\'));
    EXPECT_EQ(search.executable_folder, folder_of_program);
    // The folder exists, but only a file may count.
    EXPECT_FALSE(search.file_exists(folder_of_program));
    EXPECT_FALSE(search.file_exists(folder_of_program + L"\\no-such-file.dll"));
}

}  // namespace
