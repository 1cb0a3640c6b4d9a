#include "process_exit.h"

#include <cstdlib>
#include <iostream>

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
    std::cerr << line << std::endl;
    if (failure_notice) failure_notice(line);
    std::exit(kStartupFailure);
}

void set_failure_notice(FailureNotice notice) {
    failure_notice = notice;
}

}  // namespace hollowgate
