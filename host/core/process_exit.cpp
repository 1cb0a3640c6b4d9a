#include "process_exit.h"

#include <cstdlib>
#include <iostream>

namespace hollowgate {

void exit_now() {
    std::exit(EXIT_SUCCESS);
}

void exit_by_signal(int signal) {
    std::exit(128 + signal);
}

void fail(std::string_view line) {
    std::cerr << line << std::endl;
    std::exit(kStartupFailure);
}

}  // namespace hollowgate
