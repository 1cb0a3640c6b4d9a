// Start-up of the game: the application context, then the platform's shell,
// whose run (gtk/shell.cpp, win32/shell.cpp) holds the rest of the order.
#include <exception>
#include <optional>
#include <string>

#include "app_context.h"
#include "large_stack_thread.h"
#include "process_exit.h"
#include "shell.h"

int main(int argc, char** argv) {
    using namespace hollowgate;

    // The context is built on a thread of its own with an 8 MiB stack, so that
    // building it never depends on the size of the main thread's stack (1 MiB
    // on Windows).
    std::optional<AppContext> context;
    std::string why;
    const bool ran = run_on_thread_with_stack(kContextStackSize, [&context, &why] {
        try {
            context = build_app_context(shell_bridge_script());
        } catch (const std::exception& error) {
            why = error.what();
        }
    });
    if (!ran) fail("unable to create thread with 8MiB stack");
    if (!context) fail("the generated application context failed during creation: " + why);

    try {
        return run_shell(*context, argc, argv);
    } catch (const ShellError& error) {
        fail(std::string("failed to run app: ") + error.what());
    }
}
