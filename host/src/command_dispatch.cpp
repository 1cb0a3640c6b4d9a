/*
 * Turns a command name into an exit request or a rejection text, ending nothing itself.
 */
#include "command_dispatch.h"

namespace hollowgate {

CommandOutcome dispatch_command(std::string_view name) {
    if (name == kExitCommand) return {.exit = true, .rejection = {}};
    return {.exit = false, .rejection = "Command " + std::string(name) + " not found"};
}

}  // namespace hollowgate
