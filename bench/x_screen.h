#pragma once
// What the probes read the X screen with.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

struct ScreenArea {
    int x, y, width, height;
};

// Text on the console: a few light pixels on a mostly black ground (a blank
// white or grey window before the page paints does not count).
inline bool shows_text(Display* display, const ScreenArea& area) {
    std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(display, DefaultRootWindow(display),
                                                            area.x, area.y, area.width, area.height,
                                                            AllPlanes, ZPixmap));
    if (!image) return false;
    int bright = 0;
    int dark = 0;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned green = (XGetPixel(image.get(), x, y) >> 8) & 0xFF;
            if (green > 150) ++bright;
            if (green < 40) ++dark;
        }
    }
    return bright >= 8 && dark * 10 >= area.width * area.height * 7;
}
