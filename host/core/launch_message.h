#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a second launch finds the running copy and what it hands over. Used by
// the Windows shell alone: on Linux, GApplication does this over the bus.
namespace hollowgate {

// A launch that another copy of the program handed to this one.
struct ForwardedLaunch {
    std::string working_directory;
    std::vector<std::string> arguments;  // the program's path first
};

struct InstanceNames {
    std::string lock;          // a named mutex
    std::string window_class;  // of the hidden receiving window
    std::string window_title;
};

InstanceNames instance_names(std::string_view identifier);

// The copy-data tag that marks a launch message; others are answered and ignored.
inline constexpr std::uintptr_t kLaunchMessageTag = 1542;

// "cwd|arg|arg…" and one NUL byte, in UTF-8.
std::string encode_launch_payload(std::string_view working_directory,
                                  const std::vector<std::string>& arguments);

// Reads up to the first NUL (or the end of the bytes), decodes leniently and
// splits at every "|". Never fails.
ForwardedLaunch decode_launch_payload(std::string_view bytes);

// UTF-8 with every invalid sequence replaced by U+FFFD, one for each maximal
// invalid subpart, as browsers decode.
std::string decode_utf8_leniently(std::string_view bytes);

}  // namespace hollowgate
