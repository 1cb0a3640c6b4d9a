// Starts a program on the X display and reports, in milliseconds from exec:
//   first_text: the first line of text shows in the console's top-left corner;
//   input: a key typed into the console shows in its input line.
// Keys ('x') are sent with XTest every 10 ms until one shows; the screen is
// sampled every 2 ms. With --marks, the given startup_marks library is
// preloaded into the program, and the time of each start-up step it marks is
// reported too ("steps": {"gtk_init": ms, ...}). Prints one JSON line, then
// kills the program.
// Usage: startup_probe [--marks <libstartup_marks.so>] <program> [arguments...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

struct ScreenArea {
    int x, y, width, height;
};

struct Brightness {
    int bright = 0;
    int dark = 0;
};

Brightness sample(Display* display, const ScreenArea& region) {
    std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(display, DefaultRootWindow(display),
                                                            region.x, region.y, region.width,
                                                            region.height, AllPlanes, ZPixmap));
    Brightness result;
    if (!image) return result;
    for (int y = 0; y < region.height; ++y) {
        for (int x = 0; x < region.width; ++x) {
            const unsigned long pixel = XGetPixel(image.get(), x, y);
            const unsigned green = (pixel >> 8) & 0xFF;
            if (green > 150) ++result.bright;
            if (green < 40) ++result.dark;
        }
    }
    return result;
}

// Text on the console: a few light pixels on a mostly black ground (a blank
// white or grey window before the page paints does not count).
bool shows_text(const Brightness& b, const ScreenArea& region) {
    const int area = region.width * region.height;
    return b.bright >= 8 && b.dark * 10 >= area * 7;
}

double elapsed_ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The steps marked in `path` as JSON members, in milliseconds after `start`.
std::string steps_since(const std::string& path, Clock::time_point start) {
    const auto start_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    std::ifstream marks(path);
    std::string members;
    std::string line;
    while (std::getline(marks, line)) {
        const std::size_t space = line.rfind(' ');
        if (space == std::string::npos) continue;
        const double ms = (std::stoll(line.substr(space + 1)) - start_ns) / 1e6;
        char member[128];
        std::snprintf(member, sizeof member, "%s\"%s\": %.1f", members.empty() ? "" : ", ",
                      line.substr(0, space).c_str(), ms);
        members += member;
    }
    return members;
}

}  // namespace

int main(int argc, char** argv) {
    const char* marks_library = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--marks") == 0) {
        marks_library = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: startup_probe [--marks <libstartup_marks.so>] <program> [arguments...]\n");
        return 2;
    }
    char marks_file[] = "/tmp/startup-marks-XXXXXX";
    if (marks_library) {
        const int created = mkstemp(marks_file);
        if (created < 0) return 1;
        close(created);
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
            setenv("STARTUP_MARKS_FILE", marks_file, 1);
        }
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    std::optional<double> first_text;
    std::optional<double> input;
    auto next_key = start;
    while ((!first_text || !input) && elapsed_ms(start) < 30000) {
        if (!first_text && shows_text(sample(display.get(), banner), banner)) {
            first_text = elapsed_ms(start);
        }
        if (!input && shows_text(sample(display.get(), typed), typed)) input = elapsed_ms(start);
        if (!input && Clock::now() >= next_key) {
            XTestFakeKeyEvent(display.get(), key_x, True, CurrentTime);
            XTestFakeKeyEvent(display.get(), key_x, False, CurrentTime);
            XFlush(display.get());
            next_key += std::chrono::milliseconds(10);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::string steps;
    if (marks_library) {
        steps = ", \"steps\": {" + steps_since(marks_file, start) + "}";
        unlink(marks_file);
    }
    std::printf("{\"first_text_ms\": %.1f, \"input_ms\": %.1f%s}\n", first_text.value_or(-1),
                input.value_or(-1), steps.c_str());
    return first_text && input ? 0 : 1;
}
