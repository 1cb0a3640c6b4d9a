#include "process_ending.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace hollowgate {
namespace {

// How often a process without a pidfd is looked at again.
constexpr std::chrono::milliseconds kProcPollInterval{2};

// The state letter of /proc/PID/stat, after the name in parentheses (which
// may itself hold spaces and parentheses); 0 when the process is gone.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const size_t name_end = line.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= line.size() ? 0 : line[name_end + 2];
}

// A zombie whose other threads are still ending has not ended: it is only
// its first thread that has (a killed process with many threads, or any
// process under qemu-user, which runs threads of its own).
bool other_threads_left(pid_t pid) {
    const std::string id = std::to_string(pid);
    std::error_code gone;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + id + "/task", gone)) {
        if (task.path().filename() != id) return true;
    }
    return false;
}

}  // namespace

EndingProcess::EndingProcess(pid_t pid) : EndingProcess(opened(pid)) {}

EndingProcess EndingProcess::opened(pid_t pid) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // Gone already, and reaped: its number may be another process's by now.
    return EndingProcess(pid, fd, fd < 0 && errno == ESRCH);
}

EndingProcess EndingProcess::without_pidfd(pid_t pid) {
    return EndingProcess(pid, -1, false);
}

EndingProcess::EndingProcess(EndingProcess&& other) noexcept
    : pid_(other.pid_), fd_(std::exchange(other.fd_, -1)), gone_(other.gone_) {}

EndingProcess& EndingProcess::operator=(EndingProcess&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        pid_ = other.pid_;
        fd_ = std::exchange(other.fd_, -1);
        gone_ = other.gone_;
    }
    return *this;
}

EndingProcess::~EndingProcess() {
    if (fd_ >= 0) close(fd_);
}

void EndingProcess::kill() const {
    if (gone_) return;
    // Through the pidfd, ESRCH means it has ended: nothing it could answer is
    // mended by the number.
    if (fd_ >= 0) {
        syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0);
    } else {
        ::kill(pid_, SIGKILL);
    }
}

bool EndingProcess::ended() const {
    if (gone_) return true;
    if (fd_ >= 0) {
        pollfd ended{fd_, POLLIN, 0};
        return poll(&ended, 1, 0) > 0;
    }
    const char state = process_state(pid_);
    return state == 0 || ((state == 'Z' || state == 'X') && !other_threads_left(pid_));
}

bool wait_until_ended(std::vector<EndingProcess>& processes, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        std::erase_if(processes, [](const EndingProcess& process) { return process.ended(); });
        if (processes.empty()) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        std::vector<pollfd> pidfds;
        for (const EndingProcess& process : processes) {
            if (process.pidfd() >= 0) {
                pidfds.push_back({process.pidfd(), POLLIN, 0});
            } else {
                left = std::min(left, kProcPollInterval);
            }
        }
        // Woken by an end, a signal (EINTR) or the time: each is looked at again above.
        poll(pidfds.data(), pidfds.size(), static_cast<int>(left.count()));
    }
}

}  // namespace hollowgate
