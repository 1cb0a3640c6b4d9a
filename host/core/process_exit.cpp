#include "process_exit.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace hollowgate {
namespace {

FailureNotice failure_notice = nullptr;

}  // namespace

void exit_now() {
    std::exit(EXIT_SUCCESS);
}

void exit_by_signal(int signal) {
    std::exit(128 + signal);
}

void fail(std::string_view line) {
    print_error_line(line);
    if (failure_notice) failure_notice(line);
    std::exit(kStartupFailure);
}

void print_error_line(std::string_view line) {
    std::cerr << (std::string(line) + '\n') << std::flush;
}

void set_failure_notice(FailureNotice notice) {
    failure_notice = notice;
}

}  // namespace hollowgate
