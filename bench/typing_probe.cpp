// Reads typing and printing off the screen of a program that already shows
// the console (or any text line at the bottom of the screen), from outside
// it, as a player sees them. Keys go in through XTest; the screen is read
// with XGetImage every half millisecond.
//
//   typing_probe ready
//     Waits until text shows in the top-left corner (the console's banner),
//     then one second more, for the banner to end and the input to take keys.
//   typing_probe keys <count>
//     Types <count> keys, 'x' and BackSpace in turn, 150 to 250 ms apart, and
//     reports for each the time from sending it until the input line's
//     pixels change ("keys_ms": [...]), and when it was sent on the
//     monotonic clock ("sent_ns": [...]). A change only one or two pixels
//     wide is the caret blinking, not the key's echo, and does not count.
//   typing_probe lines <commands> <command>
//     Types <command> and Enter, <commands> times, 1.5 s apart, and reports
//     the times at which the output area above the input line changed after
//     each Enter, in ms from that Enter ("frames_ms": [[...], ...]).
// Prints one JSON line. The display is $DISPLAY.
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "x_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

class ScreenReader {
  public:
    explicit ScreenReader(Display* display) : display_(display) {}

    // The area's pixels, 32 bits each (a 24-bit virtual screen).
    std::vector<std::uint32_t> read(const ScreenArea& area) const {
        std::unique_ptr<XImage, ImageDestroyer> image(
            XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, area.width,
                      area.height, AllPlanes, ZPixmap));
        std::vector<std::uint32_t> pixels;
        if (!image || image->bits_per_pixel != 32) return pixels;
        pixels.resize(static_cast<std::size_t>(area.width) * area.height);
        for (int y = 0; y < area.height; ++y) {
            std::memcpy(&pixels[static_cast<std::size_t>(y) * area.width],
                        image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                        static_cast<std::size_t>(area.width) * 4);
        }
        return pixels;
    }

    void press(KeySym symbol) const {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
    }

    int width() const { return DisplayWidth(display_, DefaultScreen(display_)); }
    int height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

  private:
    Display* display_;
};

double elapsed_ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

void pause_ms(double ms) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

// How many columns apart the outermost changed pixels are (0: none changed).
int changed_width(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& now,
                  int width) {
    int left = width;
    int right = -1;
    for (std::size_t i = 0; i < before.size() && i < now.size(); ++i) {
        if (before[i] == now[i]) continue;
        const int x = static_cast<int>(i % width);
        left = std::min(left, x);
        right = std::max(right, x);
    }
    return right < 0 ? 0 : right - left + 1;
}

std::string json_list(const std::vector<double>& values) {
    std::string list = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%.1f", i ? ", " : "", values[i]);
        list += number;
    }
    return list + "]";
}

// The input line: the bottom row, from the left edge past a prompt and a few
// typed characters.
ScreenArea input_line(const ScreenReader& screen) {
    return {0, screen.height() - 30, std::min(400, screen.width()), 30};
}

// A strip of the output area above the input line, wide enough for the start
// of every line.
ScreenArea output_strip(const ScreenReader& screen) {
    return {0, 0, std::min(160, screen.width()), screen.height() - 32};
}

constexpr double kGiveUpMs = 3000;

std::string measure_keys(const ScreenReader& screen, int count) {
    const ScreenArea area = input_line(screen);
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> gap(150, 250);
    std::vector<double> latencies;
    std::string sent_ns;
    for (int i = 0; i < count; ++i) {
        pause_ms(gap(random));
        const std::vector<std::uint32_t> before = screen.read(area);
        const auto sent = Clock::now();
        sent_ns += (i ? ", " : "") +
                   std::to_string(
                       std::chrono::duration_cast<std::chrono::nanoseconds>(sent.time_since_epoch())
                           .count());
        screen.press(i % 2 == 0 ? XK_x : XK_BackSpace);
        double latency = -1;
        while (elapsed_ms(sent) < kGiveUpMs) {
            if (changed_width(before, screen.read(area), area.width) > 2) {
                latency = elapsed_ms(sent);
                break;
            }
            pause_ms(0.5);
        }
        latencies.push_back(latency);
    }
    return "\"keys_ms\": " + json_list(latencies) + ", \"sent_ns\": [" + sent_ns + "]";
}

std::string measure_lines(const ScreenReader& screen, int commands, std::string_view command) {
    const ScreenArea area = output_strip(screen);
    std::string runs = "[";
    for (int i = 0; i < commands; ++i) {
        for (char c : command) screen.press(static_cast<KeySym>(c));
        pause_ms(300);
        std::vector<std::uint32_t> last = screen.read(area);
        const auto entered = Clock::now();
        screen.press(XK_Return);
        std::vector<double> frames;
        while (elapsed_ms(entered) < 1500) {
            std::vector<std::uint32_t> now = screen.read(area);
            if (now != last) {
                frames.push_back(elapsed_ms(entered));
                last = std::move(now);
            }
            pause_ms(0.5);
        }
        runs += (i ? ", " : "") + json_list(frames);
    }
    return "\"frames_ms\": " + runs + "]";
}

std::string wait_until_ready(Display* display) {
    const ScreenArea banner{0, 0, 300, 24};
    const auto start = Clock::now();
    while (!shows_text(display, banner)) {
        if (elapsed_ms(start) > 30000) return "\"ready_ms\": -1";
        pause_ms(2);
    }
    const double shown = elapsed_ms(start);
    pause_ms(1000);
    char result[48];
    std::snprintf(result, sizeof result, "\"ready_ms\": %.1f", shown);
    return result;
}

int usage() {
    std::fprintf(stderr, "usage: typing_probe ready | keys <count> | lines <commands> <command>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string_view mode(argv[1]);
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "typing_probe: cannot open display\n");
        return 1;
    }
    const ScreenReader screen(display.get());
    std::string result;
    if (mode == "ready") {
        result = wait_until_ready(display.get());
    } else if (mode == "keys" && argc == 3) {
        result = measure_keys(screen, std::atoi(argv[2]));
    } else if (mode == "lines" && argc == 4) {
        result = measure_lines(screen, std::atoi(argv[2]), argv[3]);
    } else {
        return usage();
    }
    std::printf("{%s}\n", result.c_str());
    return 0;
}
