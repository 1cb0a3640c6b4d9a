/*
 * Ends the process with a status for each reason, with the exits sharing one path that first runs
 * the registered hook. Both hooks are optional and stay null until set.
 */
#include "process_exit.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace hollowgate {
namespace {

FailureNotice failure_notice = nullptr;
BeforeExit before_exit = nullptr;

[[noreturn]] void exit_with(int status) {
    if (before_exit) before_exit();
    std::exit(status);
}

}  // namespace

void exit_now() {
    exit_with(EXIT_SUCCESS);
}

void exit_by_signal(int signal) {
    // SIGTERM, 15, gives 143.
    exit_with(128 + signal);
}

void fail(std::string_view line) {
    print_error_line(line);
    // Comes after printing, so the line is already on standard error while the notice is showing.
    if (failure_notice) failure_notice(line);
    exit_with(kStartupFailure);
}

void print_error_line(std::string_view line) {
    std::cerr << (std::string(line) + '\n') << std::flush;
}

void set_before_exit(BeforeExit before) {
    before_exit = before;
}

void set_failure_notice(FailureNotice notice) {
    failure_notice = notice;
}

}  // namespace hollowgate
