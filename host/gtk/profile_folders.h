#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hollowgate {

// Where the web view keeps the player's record.
struct ProfileFolders {
    std::string data;
    std::string cache;
};

struct PreparedFolders {
    // Empty when the record cannot be kept: the web view runs without a profile.
    std::optional<ProfileFolders> profile;
    // One line each, for standard error.
    std::vector<std::string> warnings;
};

// Room the data folder needs for the web engine to write the record later.
inline constexpr unsigned long long kMinimumFreeBytes = 1024 * 1024;

// The web engine's sandbox binds the user's base folders into the web process
// and fails to start it when one is unusable (a file, another user's folder).
// Run before anything reads those folders: creates the profile folders
// private to the user, and points every unusable base folder variable at a
// private stand-in that is removed again at exit.
PreparedFolders prepare_profile_folders(std::string_view identifier);

}  // namespace hollowgate
