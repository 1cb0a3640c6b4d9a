#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.h"

namespace hollowgate {

class Shell;

// A launch that another copy of the program handed to this one.
struct ForwardedLaunch {
    std::string working_directory;
    std::vector<std::string> arguments;
};

// What the host installs in the shell before it is built.
struct ShellHandlers {
    std::function<void(Shell&, const ForwardedLaunch&)> second_launch;
    // Returns the text the page's call is rejected with; may end the process instead.
    std::function<std::string(std::string_view name)> command;
    std::function<void()> close_requested;
    std::function<void(Shell&)> setup;
    // SIGTERM, SIGINT or SIGHUP arrived while the game was running.
    std::function<void(int signal)> signalled;
    // The game cannot go on (the display or the web view is gone); one line why.
    std::function<void(std::string_view why)> failed;
};

// Building or running the shell failed; what() describes why.
class ShellError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The desktop window shell: the GTK application with its single-instance
// guard, the window and its web view, the page scheme and the script bridge.
class Shell {
  public:
    explicit Shell(ShellHandlers handlers);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Builds the application and runs its event loop; returns the exit status.
    // A second launch returns here once the running copy has taken it.
    int run(const AppContext& context, int argc, char** argv);

    // Both return false when no window has that label.
    bool fullscreen(std::string_view label);
    bool focus(std::string_view label);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hollowgate
