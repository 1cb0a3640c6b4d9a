/*
 * Decides what a command name from the page leads to, apart from carrying it out, so the decision
 * can be made without ending the process.
 */
#include "command_dispatch.h"

#include "process_exit.h"

namespace hollowgate {

CommandOutcome dispatch_command(std::string_view name) {
    if (name == kExitCommand) return {.exit = true, .rejection = {}};
    return {.exit = false, .rejection = "Command " + std::string(name) + " not found"};
}

std::string run_page_command(std::string_view name) {
    CommandOutcome outcome = dispatch_command(name);
    if (outcome.exit) exit_now();
    return std::move(outcome.rejection);
}

}  // namespace hollowgate
