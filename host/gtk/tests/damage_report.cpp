// Reports what the X server sees drawn into a window: one line "x y width
// height" for every rectangle damaged in it, from the moment it prints
// "watching" until it is killed. The desktop tests read from it which part
// of the screen a key or a printed line made the program redraw.
// Usage: damage_report <window id>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: damage_report <window id>\n");
        return 2;
    }
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    int event_base = 0;
    int error_base = 0;
    if (!display || !XDamageQueryExtension(display.get(), &event_base, &error_base)) {
        std::fprintf(stderr, "damage_report: no display with the DAMAGE extension\n");
        return 1;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    // Freed with the connection.
    XDamageCreate(display.get(), window, XDamageReportRawRectangles);
    XSync(display.get(), False);
    // A new damage object starts with the whole window damaged: not drawn by anyone.
    while (XPending(display.get())) {
        XEvent created;
        XNextEvent(display.get(), &created);
    }
    std::printf("watching\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display.get(), &event);
        if (event.type != event_base + XDamageNotify) continue;
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        std::printf("%d %d %d %d\n", damage.area.x, damage.area.y, damage.area.width,
                    damage.area.height);
        std::fflush(stdout);
    }
}
