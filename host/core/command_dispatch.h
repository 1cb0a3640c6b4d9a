#pragma once

#include <string>
#include <string_view>

namespace hollowgate {

// The page's only host command. Compared byte for byte: no case folding, no trimming.
inline constexpr std::string_view kExitCommand = "exit_app";

struct CommandOutcome {
    bool exit = false;
    std::string rejection;  // the error text the page's call is rejected with
};

CommandOutcome dispatch_command(std::string_view name);

// Carries a command out: exit_app ends the process here; any other name
// returns the text to reject the page's call with.
std::string run_page_command(std::string_view name);

}  // namespace hollowgate
