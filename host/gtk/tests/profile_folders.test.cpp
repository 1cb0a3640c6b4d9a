/*
 * Runs prepare_profile_folders on real folders and checks where the profile goes, which
 * permissions its folders get and what happens when a base folder cannot be used. The environment
 * is both input and output here: a test points a variable somewhere, makes the call, then looks at
 * the returned profile and warnings and at what the variable holds now. The fixture gives each
 * test a fresh scratch tree and restores the process afterwards. Environment and umask are shared
 * by the whole process, so these tests cannot run in parallel threads.
 */
#include "profile_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace hollowgate {
namespace {

namespace fs = std::filesystem;

// Ends both the data and the cache path, as the expectations below build them.
constexpr const char* kApp = "var.evuvovezezuvu.zuz";
// A variable the tests set, or that the call may redirect, has to be listed here to be cleared
// before and restored after.
constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                      "XDG_RUNTIME_DIR"};

// A scratch folder and the base folder variables, put back afterwards.
class SandboxFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // Unset and empty are kept apart, so that TearDown unsets the one and sets the other
            // to an empty string.
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        // The process id keeps test programs running at the same time out of each other's folders.
        scratch_ = fs::temp_directory_path() / ("sandbox-folders-" + std::to_string(getpid()));
        fs::create_directories(scratch_ / "home");
        setenv("HOME", (scratch_ / "home").c_str(), 1);
        // Under this mask a folder made in the ordinary way comes out as 0755, so a mode of 0700
        // has to be the code's own doing and not that of a strict mask in the caller's shell.
        old_umask_ = umask(022);
    }

    void TearDown() override {
        umask(old_umask_);
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        fs::remove_all(scratch_);
    }

    // Gives a path that exists but can hold no folder. Making one below it fails even for root,
    // which missing permissions would not ensure. The stream closes at the end of its statement,
    // so the file is there on return.
    fs::path file(const std::string& name) {
        const fs::path path = scratch_ / name;
        std::ofstream(path) << "not a folder";
        return path;
    }

    static std::string variable(const char* name) {
        const char* value = std::getenv(name);
        return value ? value : "";
    }

    // Keeps the permission bits and drops the file type. If stat fails the zeroed structure gives
    // 0, which cannot pass for 0700.
    static unsigned mode(const fs::path& path) {
        struct stat info {};
        stat(path.c_str(), &info);
        return info.st_mode & 0777;
    }

    fs::path scratch_;

  private:
    std::map<std::string, std::optional<std::string>> saved_;
    mode_t old_umask_ = 0;
};

TEST_F(SandboxFolders, MakesPrivateProfileFoldersUnderTheUsualPlaces) {
    const fs::path home = scratch_ / "home";
    const PreparedFolders prepared = prepare_profile_folders(kApp);
    ASSERT_TRUE(prepared.profile);
    EXPECT_EQ(prepared.profile->data, (home / ".local/share" / kApp).string());
    EXPECT_EQ(prepared.profile->cache, (home / ".cache" / kApp).string());
    EXPECT_EQ(mode(prepared.profile->data), 0700u);
    EXPECT_EQ(mode(prepared.profile->cache), 0700u);
    EXPECT_TRUE(prepared.warnings.empty());
    EXPECT_EQ(variable("HOME"), home.string()) << "a usable home is left alone";
}

TEST_F(SandboxFolders, ClosesUpAFolderAnEarlierVersionLeftOpen) {
    const fs::path data = scratch_ / "data";
    fs::create_directories(data / kApp / "localstorage");
    // Sets exactly 0755 whatever the umask, so group and others can read the folder until the call
    // takes that away.
    chmod((data / kApp).c_str(), 0755);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const PreparedFolders prepared = prepare_profile_folders(kApp);
    ASSERT_TRUE(prepared.profile);
    EXPECT_EQ(mode(data / kApp), 0700u);
    EXPECT_TRUE(fs::exists(data / kApp / "localstorage")) << "what is stored stays";
}

// With XDG_DATA_HOME unset the data folder lies under HOME, so a useless home costs the profile as
// well. HOME itself still gets a private folder in its place.
TEST_F(SandboxFolders, AHomeThatIsAFileLosesTheRecordButNotToAStandIn) {
    const fs::path home = file("home-file");
    setenv("HOME", home.c_str(), 1);
    const PreparedFolders prepared = prepare_profile_folders(kApp);
    EXPECT_FALSE(prepared.profile) << "a record kept in a stand-in would vanish at exit";
    ASSERT_EQ(prepared.warnings.size(), 1u);
    EXPECT_NE(prepared.warnings[0].find("progress will not be kept this time"), std::string::npos);
    EXPECT_NE(variable("HOME"), home.string());
    EXPECT_TRUE(fs::is_directory(variable("HOME")));
    EXPECT_EQ(mode(variable("HOME")), 0700u);
}

TEST_F(SandboxFolders, UnusableBaseFoldersArePointedAtPrivateStandIns) {
    struct Case {
        const char* variable;
        fs::path value;
    };
    // Three values are files and the last is a path that does not exist, so both the wrong kind
    // and a missing folder are covered.
    const Case cases[] = {
        {"XDG_CONFIG_HOME", file("config-file")},
        {"XDG_CACHE_HOME", file("cache-file")},
        {"XDG_RUNTIME_DIR", file("runtime-file")},
        {"XDG_RUNTIME_DIR", scratch_ / "no-runtime"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value.string());
        setenv(c.variable, c.value.c_str(), 1);
        const PreparedFolders prepared = prepare_profile_folders(kApp);
        const std::string now = variable(c.variable);
        EXPECT_NE(now, c.value.string());
        EXPECT_TRUE(fs::is_directory(now));
        EXPECT_EQ(mode(now), 0700u);
        EXPECT_TRUE(prepared.profile) << "the record lives in the data folder, still usable";
        EXPECT_FALSE(fs::exists(scratch_ / "no-runtime"))
            << "nothing is made where the variable pointed";
        unsetenv(c.variable);
    }
}

// HOME stays usable here, which shows that an explicit data folder is not quietly replaced by the
// default under it. The system's reason in the message comes from the plain file standing where a
// parent folder is needed.
TEST_F(SandboxFolders, ADataFolderThatCannotBeMadeGivesNoProfileAndOneWarning) {
    setenv("XDG_DATA_HOME", file("data-file").c_str(), 1);
    const PreparedFolders prepared = prepare_profile_folders(kApp);
    EXPECT_FALSE(prepared.profile);
    ASSERT_EQ(prepared.warnings.size(), 1u);
    EXPECT_EQ(prepared.warnings[0], "hollowgatedos: cannot keep the saved record in " +
                                        (scratch_ / "data-file" / kApp).string() +
                                        " (Not a directory); progress will not be kept this time");
}

}  // namespace
}  // namespace hollowgate
