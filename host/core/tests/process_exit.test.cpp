#include "process_exit.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A packet socket in place of standard error keeps every write apart, so the
// messages read back are the writes made.
std::vector<std::string> writes_to_standard_error(void (*print)()) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) throw std::runtime_error("socketpair");
    const int saved = dup(STDERR_FILENO);
    dup2(ends[1], STDERR_FILENO);
    print();
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(ends[1]);
    std::vector<std::string> writes;
    char buffer[4096];
    for (ssize_t size; (size = recv(ends[0], buffer, sizeof buffer, 0)) > 0;) {
        writes.emplace_back(buffer, static_cast<size_t>(size));
    }
    close(ends[0]);
    return writes;
}

TEST(PrintErrorLine, WritesTheLineAndItsEndAtOnce) {
    const std::vector<std::string> writes = writes_to_standard_error(
        [] { hollowgate::print_error_line("hollowgatedos: lost the connection to the display"); });
    EXPECT_EQ(writes,
              std::vector<std::string>{"hollowgatedos: lost the connection to the display\n"});
}

}  // namespace
