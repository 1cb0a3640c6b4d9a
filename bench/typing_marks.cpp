// Preloaded (LD_PRELOAD) into the program that bench/typing.mjs types into,
// and through it into its web process: writes "typing-mark <step> <ns>
// <detail>" to standard error for every step a typed key takes on its way to
// the screen, on the monotonic clock that typing_probe stamps its keys with.
// In the program:
//   key reaches the program    GDK hands the key press to GTK
//   frame handed to the program  the engine's painted area is queued for
//                              drawing (detail: its area in pixels)
//   frame drawn on the window  GTK has drawn a frame into the window
// In the web process (the library copy that TYPING_MARKS_WEB_PRELOAD names,
// inside what the web sandbox shows):
//   message reaches the web process  a message arrives from the program
//   painting begins            the shared bitmap for the painted area is
//                              sized (detail: its bytes); the key's DOM
//                              change, style and layout come before it
//   painted                    that bitmap is let go, on its way to the program
// GLib's and GTK's calls are looked up at run time, so that bubblewrap, which
// gets the library on the way to the web process, loads no more than this.
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "preload.h"

namespace {

enum class Process { none, program, web };
Process process = Process::none;

void mark(const char* step, long long detail = 0) {
    if (process == Process::none) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[160];
    const int length = std::snprintf(line, sizeof line, "typing-mark %s %lld %lld\n", step,
                                     now.tv_sec * 1000000000LL + now.tv_nsec, detail);
    // One write a line: the processes share the bench's file.
    if (length > 0) [[maybe_unused]]
        const ssize_t written = write(STDERR_FILENO, line, length);
}

__attribute__((constructor)) void start_marking() {
    if (std::string_view(program_invocation_short_name) == "WebKitWebProcess") {
        if (std::getenv("TYPING_MARKS_WEB_PRELOAD")) process = Process::web;
        return;
    }
    if (!std::getenv("TYPING_MARKS_PROGRAM")) return;
    process = Process::program;
    unsetenv("TYPING_MARKS_PROGRAM");
    unsetenv("LD_PRELOAD");
}

GdkEventFunc gtk_handler = nullptr;

void mark_key_press(GdkEvent* event, gpointer data) {
    if (event->type == GDK_KEY_PRESS) mark("key reaches the program");
    gtk_handler(event, data);
}

// The size of the last bitmap sized in the web process, to know it again when let go.
std::atomic<long long> painting_bytes{0};

}  // namespace

extern "C" {

void gdk_event_handler_set(GdkEventFunc handler, gpointer data, GDestroyNotify notify) {
    gtk_handler = handler;
    real<void (*)(GdkEventFunc, gpointer, GDestroyNotify)>("gdk_event_handler_set")(
        process == Process::program ? mark_key_press : handler, data, notify);
}

// Those called for every frame or message look their function up once.

void gtk_widget_queue_draw_region(GtkWidget* widget, const cairo_region_t* region) {
    static const auto extents_of =
        glib<void (*)(const cairo_region_t*, cairo_rectangle_int_t*)>("cairo_region_get_extents");
    static const auto next =
        real<void (*)(GtkWidget*, const cairo_region_t*)>("gtk_widget_queue_draw_region");
    cairo_rectangle_int_t bounds{};
    extents_of(region, &bounds);
    mark("frame handed to the program", static_cast<long long>(bounds.width) * bounds.height);
    next(widget, region);
}

void gdk_window_end_draw_frame(GdkWindow* window, GdkDrawingContext* context) {
    static const auto next =
        real<void (*)(GdkWindow*, GdkDrawingContext*)>("gdk_window_end_draw_frame");
    next(window, context);
    mark("frame drawn on the window");
}

GSubprocess* g_subprocess_launcher_spawnv(GSubprocessLauncher* launcher, const gchar* const* argv,
                                          GError** error) {
    const char* web_preload = std::getenv("TYPING_MARKS_WEB_PRELOAD");
    if (process == Process::program && web_preload) {
        glib<void (*)(GSubprocessLauncher*, const gchar*, const gchar*, gboolean)>(
            "g_subprocess_launcher_setenv")(launcher, "LD_PRELOAD", web_preload, TRUE);
    }
    return real<GSubprocess* (*)(GSubprocessLauncher*, const gchar* const*, GError**)>(
        "g_subprocess_launcher_spawnv")(launcher, argv, error);
}

ssize_t recvmsg(int socket, msghdr* message, int flags) {
    static const auto next = real<ssize_t (*)(int, msghdr*, int)>("recvmsg");
    const ssize_t received = next(socket, message, flags);
    if (process == Process::web && received > 0) mark("message reaches the web process", received);
    return received;
}

int ftruncate(int fd, off_t length) {
    static const auto next = real<int (*)(int, off_t)>("ftruncate");
    if (process == Process::web) {
        painting_bytes = length;
        mark("painting begins", length);
    }
    return next(fd, length);
}

int munmap(void* address, size_t length) {
    static const auto next = real<int (*)(void*, size_t)>("munmap");
    if (process == Process::web && static_cast<long long>(length) == painting_bytes) {
        mark("painted", static_cast<long long>(length));
    }
    return next(address, length);
}

}  // extern "C"
