// Starts a program on the X display and reports, in milliseconds from exec:
//   first_text: the first line of text shows in the console's top-left corner;
//   input: a key typed into the console shows in its input line.
// Keys ('x') are sent with XTest every 10 ms until one shows; the screen is
// sampled every 2 ms. With --marks, the given startup_marks library is
// preloaded into the program (and, with --web-marks, the named copy of it
// into its web process), and the time of each start-up step it marks is
// reported too ("steps": {"gtk_init": ms, "web process: main": ms, ...}).
// With --memory, two seconds after the input has taken a key, the PSS and RSS
// of the program and of each process below it ("memory": [{"process",
// "pss_kb", "rss_kb"}, ...]). Prints one JSON line, then kills the program.
// Usage: startup_probe [--marks <libstartup_marks.so> [--web-marks <copy>]]
//                      [--memory] <program> [arguments...]
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "x_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

double elapsed_ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The steps marked in `path` as JSON members, in milliseconds after `start`;
// the program's other lines of standard error go on to ours.
std::string steps_since(const std::string& path, Clock::time_point start) {
    const auto start_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    std::ifstream marks(path);
    std::string members;
    std::string line;
    const std::string prefix = "startup-mark ";
    while (std::getline(marks, line)) {
        const std::size_t space = line.rfind(' ');
        if (!line.starts_with(prefix) || space == std::string::npos) {
            std::cerr << line << '\n';
            continue;
        }
        const double ms = (std::stoll(line.substr(space + 1)) - start_ns) / 1e6;
        char member[160];
        std::snprintf(member, sizeof member, "%s\"%s\": %.1f", members.empty() ? "" : ", ",
                      line.substr(prefix.size(), space - prefix.size()).c_str(), ms);
        members += member;
    }
    return members;
}

// Children are listed by the thread that started them: every thread's.
std::vector<pid_t> processes_below(pid_t parent) {
    std::vector<pid_t> found;
    const std::filesystem::path tasks = "/proc/" + std::to_string(parent) + "/task";
    std::error_code ended;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ended)) {
        std::ifstream children(task.path() / "children");
        pid_t child = 0;
        while (children >> child) {
            found.push_back(child);
            for (pid_t below : processes_below(child)) found.push_back(below);
        }
    }
    return found;
}

// "Pss:" and "Rss:" of smaps_rollup, in kB.
std::string memory_of(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string name;
    std::getline(std::ifstream(proc + "/comm"), name);
    std::ifstream rollup(proc + "/smaps_rollup");
    long pss = -1;
    long rss = -1;
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.starts_with("Pss:")) pss = std::stol(line.substr(4));
        if (line.starts_with("Rss:")) rss = std::stol(line.substr(4));
    }
    if (pss < 0) return "";
    char entry[160];
    std::snprintf(entry, sizeof entry, "{\"process\": \"%s\", \"pss_kb\": %ld, \"rss_kb\": %ld}",
                  name.c_str(), pss, rss);
    return entry;
}

std::string memory_of_tree(pid_t program) {
    std::string entries = memory_of(program);
    for (pid_t pid : processes_below(program)) {
        const std::string entry = memory_of(pid);
        if (!entry.empty()) entries += ", " + entry;
    }
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    const char* marks_library = nullptr;
    const char* web_marks_library = nullptr;
    bool memory = false;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        const std::string_view option(argv[first]);
        if (option == "--memory") {
            memory = true;
        } else if (option == "--marks" && first + 1 < argc) {
            marks_library = argv[++first];
        } else if (option == "--web-marks" && first + 1 < argc) {
            web_marks_library = argv[++first];
        } else {
            break;
        }
    }
    if (first >= argc || (web_marks_library && !marks_library)) {
        std::fprintf(stderr,
                     "usage: startup_probe [--marks <libstartup_marks.so> [--web-marks <copy>]] "
                     "[--memory] <program> [arguments...]\n");
        return 2;
    }
    char marks_file[] = "/tmp/startup-marks-XXXXXX";
    int marks_fd = -1;
    if (marks_library) {
        marks_fd = mkstemp(marks_file);
        if (marks_fd < 0) return 1;
        fcntl(marks_fd, F_SETFL, O_APPEND);
    }
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "startup_probe: cannot open display\n");
        return 1;
    }
    const int screen_height = DisplayHeight(display.get(), DefaultScreen(display.get()));
    // The banner's first visible line, and the input line just after the
    // four-character prompt (half cells of 10 px at the console's 20 px).
    const ScreenArea banner{0, 0, 300, 24};
    const ScreenArea typed{42, screen_height - 26, 8, 22};
    const KeyCode key_x = XKeysymToKeycode(display.get(), XStringToKeysym("x"));

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        if (marks_library) {
            setenv("LD_PRELOAD", marks_library, 1);
            setenv("STARTUP_MARKS_PROGRAM", "1", 1);
            if (web_marks_library) setenv("STARTUP_MARKS_WEB_PRELOAD", web_marks_library, 1);
            // The marks come on standard error, the web process's too.
            dup2(marks_fd, STDERR_FILENO);
        }
        execvp(argv[first], argv + first);
        _exit(127);
    }
    std::optional<double> first_text;
    std::optional<double> input;
    auto next_key = start;
    while ((!first_text || !input) && elapsed_ms(start) < 30000) {
        if (!first_text && shows_text(display.get(), banner)) {
            first_text = elapsed_ms(start);
        }
        if (!input && shows_text(display.get(), typed)) input = elapsed_ms(start);
        if (!input && Clock::now() >= next_key) {
            XTestFakeKeyEvent(display.get(), key_x, True, CurrentTime);
            XTestFakeKeyEvent(display.get(), key_x, False, CurrentTime);
            XFlush(display.get());
            next_key += std::chrono::milliseconds(10);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::string memory_entries;
    if (memory && input) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        memory_entries = ", \"memory\": [" + memory_of_tree(child) + "]";
    }
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::string steps;
    if (marks_library) {
        steps = ", \"steps\": {" + steps_since(marks_file, start) + "}";
        close(marks_fd);
        unlink(marks_file);
    }
    std::printf("{\"first_text_ms\": %.1f, \"input_ms\": %.1f%s%s}\n", first_text.value_or(-1),
                input.value_or(-1), steps.c_str(), memory_entries.c_str());
    return first_text && input ? 0 : 1;
}
