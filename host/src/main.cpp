// Start-up of the game: handlers, application context, shell, event loop.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>

#include "app_context.h"
#include "command_dispatch.h"
#include "large_stack_thread.h"
#include "shell.h"

namespace {

// Shared by every failure that goes through fail, before or after the event loop has started.
constexpr int kStartupFailure = 101;
// As a shell reports a program ended by a signal: 143 for SIGTERM, 130 for
// SIGINT, 129 for SIGHUP.
constexpr int kSignalStatusBase = 128;

// std::exit does not unwind the stack, so the Shell in main is not destroyed on this way out;
// static objects still are.
[[noreturn]] void exit_now() {
    std::exit(EXIT_SUCCESS);
}

[[noreturn]] void fail(std::string_view message) {
    std::cerr << message << std::endl;
    std::exit(kStartupFailure);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace hollowgate;

    Shell shell(ShellHandlers{
        .second_launch = [](Shell& running,
                            const ForwardedLaunch&) { running.focus(kMainWindow.label); },
        .command =
            [](std::string_view name) {
                // For the exit command the process ends here and the page's call gets no answer;
                // any other name returns its rejection text.
                CommandOutcome outcome = dispatch_command(name);
                if (outcome.exit) exit_now();
                return outcome.rejection;
            },
        .close_requested = [] { exit_now(); },
        .setup = [](Shell& running) { running.fullscreen(kMainWindow.label); },
        .signalled = [](int signal) { std::exit(kSignalStatusBase + signal); },
        .failed =
            [](std::string_view why) { fail(std::string("hollowgatedos: ") + std::string(why)); },
    });

    // Filled on the other thread. An exception must not leave that thread's function, which would
    // end the process, so a failure shows only as an empty value and its text is dropped.
    std::optional<AppContext> context;
    const bool ran = run_on_thread_with_stack(kContextStackSize, [&context] {
        try {
            context = build_app_context();
        } catch (const std::exception&) {
            // Left empty: reported below as a failed context.
        }
    });
    // Checked first, since a thread that never ran also leaves the context empty.
    if (!ran) fail("unable to create thread with 8MiB stack");
    if (!context) fail("the generated application context failed during creation");

    try {
        return shell.run(*context, argc, argv);
    } catch (const ShellError& error) {
        fail(std::string("failed to run app: ") + error.what());
    }
}
