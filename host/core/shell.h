#pragma once

#include <stdexcept>
#include <string>

#include "app_context.h"

// The seam between the platform-free host and its window shell: each platform
// (gtk/, win32/) defines these two functions.
namespace hollowgate {

// Building or running the shell failed; what() describes why.
class ShellError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The script that gives the page window.hostBridge: invoke(name), a Promise
// rejected with "Command <name> not found" for every name but exit_app, and
// announce(text), which hands an answer to the shell for screen readers.
std::string shell_bridge_script();

// Builds the shell application from the context, runs its event loop on this
// thread and returns the exit status. Each shell's start-up order is in its
// run (gtk/shell.cpp, win32/shell.cpp; docs/architecture.md). A second launch is handed to the
// running copy and returns 0 before any window exists. Throws ShellError when the shell cannot be
// built; failures once the game runs end the process instead.
int run_shell(const AppContext& context, int argc, char** argv);

}  // namespace hollowgate
