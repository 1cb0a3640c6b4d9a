#include "web_processes.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace hollowgate {
namespace {

// The kernel cuts a process's name to 15 characters.
constexpr std::string_view kWebProcessName = "WebKitWebProces";

// A killed process is gone within microseconds; this only bounds the wait.
constexpr std::chrono::milliseconds kEndWait{500};

// A process by its pidfd, which can be waited on though it is not our child.
class ProcessHandle {
  public:
    explicit ProcessHandle(pid_t pid) : fd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}
    ProcessHandle(ProcessHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    ProcessHandle& operator=(ProcessHandle&&) = delete;
    ~ProcessHandle() {
        if (fd_ >= 0) close(fd_);
    }

    int fd() const { return fd_; }

  private:
    int fd_;
};

std::vector<pid_t> children_of(const std::string& pid) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", error)) {
        std::ifstream listed(task.path() / "children");
        for (pid_t child = 0; listed >> child;) children.push_back(child);
    }
    return children;
}

std::string name_of(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The web process sits below the sandbox's two bubblewrap processes, or
// right below the program without the sandbox.
void end_web_processes_below(const std::string& pid, std::vector<ProcessHandle>& ending) {
    for (const pid_t child : children_of(pid)) {
        if (name_of(child) != kWebProcessName) {
            end_web_processes_below(std::to_string(child), ending);
            continue;
        }
        ProcessHandle process(child);
        // Through the handle, the signal cannot reach a process that took the number since.
        if (process.fd() < 0 ||
            syscall(SYS_pidfd_send_signal, process.fd(), SIGKILL, nullptr, 0) != 0) {
            kill(child, SIGKILL);
            continue;
        }
        ending.push_back(std::move(process));
    }
}

// A pidfd reads as ready once its process has ended.
void wait_until_ended(std::vector<ProcessHandle>& ending) {
    const auto deadline = std::chrono::steady_clock::now() + kEndWait;
    for (const ProcessHandle& process : ending) {
        pollfd ended{process.fd(), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&ended, 1, static_cast<int>(left.count())) <= 0) return;
    }
}

}  // namespace

void end_web_processes() {
    std::vector<ProcessHandle> ending;
    end_web_processes_below("self", ending);
    wait_until_ended(ending);
}

}  // namespace hollowgate
