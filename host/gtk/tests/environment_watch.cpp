// Preloaded into the program by a desktop test: says on standard error which
// variable the program changes while another of its threads runs, which may be
// reading the environment (getenv is not safe against it then).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "preload.h"

namespace {

// The web engine's own processes, which carry the preload too, are not watched.
bool watched() {
    static const bool program = [] {
        char path[4096] = {};
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        return length > 0 && std::strstr(path, "hollowgatedos") != nullptr;
    }();
    return program;
}

std::string thread_name(const std::string& task) {
    std::ifstream comm("/proc/self/task/" + task + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The names of the program's other threads that are running now, but for
// two that never read the environment: JavaScriptCore's memory scavenger,
// started while the engine's library loads (it keeps the program's name),
// and GLib's worker, which only dispatches signals and sizes GTask's pool.
std::string other_threads() {
    const std::string self = std::to_string(gettid());
    const std::string program = thread_name(std::to_string(getpid()));
    std::string names;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string id = task.path().filename();
        if (id == self) continue;
        const std::string name = thread_name(id);
        if (name != program && name != "gmain") names += " " + name;
    }
    return names;
}

void report(const char* call, const std::string& name) {
    if (!watched()) return;
    const std::string others = other_threads();
    if (!others.empty()) {
        std::fprintf(stderr, "environment-watch: %s %s while these run:%s\n", call, name.c_str(),
                     others.c_str());
    }
}

}  // namespace

extern "C" {

int setenv(const char* name, const char* value, int overwrite) {
    static const auto original = real<decltype(&setenv)>("setenv");
    report("setenv", name);
    return original(name, value, overwrite);
}

int unsetenv(const char* name) {
    static const auto original = real<decltype(&unsetenv)>("unsetenv");
    report("unsetenv", name);
    return original(name);
}

int putenv(char* assignment) {
    static const auto original = real<decltype(&putenv)>("putenv");
    report("putenv", std::string(assignment).substr(0, std::strcspn(assignment, "=")));
    return original(assignment);
}

}  // extern "C"
