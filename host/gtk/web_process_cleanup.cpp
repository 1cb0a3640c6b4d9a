#include "web_process_cleanup.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process_ending.h"

namespace hollowgate {
namespace {

// The kernel cuts a process's name to 15 characters.
constexpr std::string_view kWebProcessName = "WebKitWebProces";

// A killed process is gone within microseconds; this only bounds the wait.
constexpr std::chrono::milliseconds kEndWait{500};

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
void end_web_processes_below(const std::string& pid, std::vector<EndingProcess>& ending) {
    for (const pid_t child : children_of(pid)) {
        if (name_of(child) != kWebProcessName) {
            end_web_processes_below(std::to_string(child), ending);
            continue;
        }
        ending.emplace_back(child);
        ending.back().kill();
    }
}

}  // namespace

void end_web_processes() {
    std::vector<EndingProcess> ending;
    end_web_processes_below("self", ending);
    wait_until_ended(ending, kEndWait);
}

}  // namespace hollowgate
