#pragma once

#include <string_view>

// Every way out of the program is immediate: nothing is torn down first.
namespace hollowgate {

inline constexpr int kStartupFailure = 101;

// exit_app and a close request: status 0, standard output flushed.
[[noreturn]] void exit_now();
// A termination signal: 128 + its number, as a shell reports it.
[[noreturn]] void exit_by_signal(int signal);
// Start-up or the shell failed: one line on standard error, status 101.
[[noreturn]] void fail(std::string_view line);

// The line and its end in one write: the web engine's processes share
// standard error and would otherwise print into the middle of it.
void print_error_line(std::string_view line);

// Run right before every exit: the shell ends what must not outlive the
// program by even a moment.
using BeforeExit = void (*)();
void set_before_exit(BeforeExit before);

// Shows a failure's line to a player who has no standard error to read it on.
using FailureNotice = void (*)(std::string_view line);
// From now on fail() also hands its line to `notice` before the program ends.
void set_failure_notice(FailureNotice notice);

}  // namespace hollowgate
