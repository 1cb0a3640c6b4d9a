#pragma once
// What the probes read the X screen with.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

struct ScreenArea {
    int x, y, width, height;
};
