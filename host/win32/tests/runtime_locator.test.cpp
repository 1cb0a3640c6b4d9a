#include "runtime_locator.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <set>
#include <tuple>

namespace {

using hollowgate::find_webview2_runtime;
using hollowgate::RegistryHive;
using hollowgate::RuntimeKind;

const std::wstring kStable = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
const std::wstring kBeta = L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
const std::wstring kCanary = L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
const std::wstring kLibrary = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// A system made of an environment, registry values and existing files.
struct FakeSystem {
    std::map<std::wstring, std::wstring> environment;
    std::map<std::tuple<RegistryHive, std::wstring>, std::wstring> channels;  // EBWebView values
    std::set<std::wstring> files;

    hollowgate::RuntimeSearch search() const {
        return {
            .environment = [this](const std::wstring& name) -> std::optional<std::wstring> {
                const auto found = environment.find(name);
                if (found == environment.end()) return std::nullopt;
                return found->second;
            },
            .registry = [this](RegistryHive hive, const std::wstring& key,
                               const std::wstring& value) -> std::optional<std::wstring> {
                const std::wstring prefix = L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\";
                if (value != L"EBWebView" || !key.starts_with(prefix)) return std::nullopt;
                const auto found = channels.find({hive, key.substr(prefix.size())});
                if (found == channels.end()) return std::nullopt;
                return found->second;
            },
            .file_exists = [this](const std::wstring& path) { return files.contains(path); },
        };
    }

    void install(RegistryHive hive, const std::wstring& channel, const std::wstring& folder) {
        channels[{hive, channel}] = folder;
        files.insert(folder + kLibrary);
    }
};

TEST(RuntimeLocator, FindsNothingOnAMachineWithoutTheRuntime) {
    EXPECT_FALSE(find_webview2_runtime(FakeSystem{}.search()));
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
    for (const Case& c : cases) {
        FakeSystem system;
        for (const auto& [hive, channel, folder] : c.installed)
            system.install(hive, channel, folder);
        system.environment = c.environment;
        const auto found = find_webview2_runtime(system.search());
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(found->client_library, c.expected_folder + kLibrary) << c.what;
        EXPECT_EQ(found->kind, RuntimeKind::installed) << c.what;
    }
}

TEST(RuntimeLocator, PassesOverAFolderWithoutTheClientLibrary) {
    FakeSystem system;
    system.channels[{RegistryHive::machine, kStable}] = L"C:\\Removed\\119.0.0.0";
    system.install(RegistryHive::user, kBeta, L"C:\\Beta\\122.0.0.0");
    const auto found = find_webview2_runtime(system.search());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->client_library, L"C:\\Beta\\122.0.0.0" + kLibrary);
}

TEST(RuntimeLocator, AFixedVersionFolderComesFirst) {
    FakeSystem system;
    system.install(RegistryHive::machine, kStable, L"C:\\Installed\\120.0.0.0");
    system.environment[L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = L"D:\\Fixed\\";
    system.files.insert(L"D:\\Fixed" + kLibrary);
    const auto found = find_webview2_runtime(system.search());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->client_library, L"D:\\Fixed" + kLibrary);
    EXPECT_EQ(found->kind, RuntimeKind::fixed_version);

    system.files.erase(L"D:\\Fixed" + kLibrary);
    const auto installed = find_webview2_runtime(system.search());
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->kind, RuntimeKind::installed);
}

TEST(SystemRuntimeSearch, ReadsStringsFromTheRegistryTheEnvironmentAndTheDisk) {
    const std::wstring key = L"SOFTWARE\\HollowgateDOS-test";
    const std::wstring folder = L"C:\\Fake\\120.0.0.0";
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(created, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    const DWORD number = 7;
    RegSetValueExW(created, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                   sizeof number);
    RegCloseKey(created);

    const auto search = hollowgate::system_runtime_search();
    EXPECT_EQ(search.registry(RegistryHive::user, key, L"EBWebView"), folder);
    EXPECT_EQ(search.registry(RegistryHive::user, key, L"Number"), std::nullopt);
    EXPECT_EQ(search.registry(RegistryHive::user, key, L"Missing"), std::nullopt);
    EXPECT_EQ(search.registry(RegistryHive::machine, key, L"EBWebView"), std::nullopt);
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());

    SetEnvironmentVariableW(L"HOLLOWGATE_TEST_VARIABLE", L"caf\u00e9");
    EXPECT_EQ(search.environment(L"HOLLOWGATE_TEST_VARIABLE"), L"caf\u00e9");
    EXPECT_EQ(search.environment(L"HOLLOWGATE_TEST_UNSET"), std::nullopt);

    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    EXPECT_TRUE(search.file_exists(program));
    std::wstring folder_of_program(program);
    folder_of_program.resize(folder_of_program.rfind(L'\\'));
    EXPECT_FALSE(search.file_exists(folder_of_program));
    EXPECT_FALSE(search.file_exists(folder_of_program + L"\\no-such-file.dll"));
}

}  // namespace
