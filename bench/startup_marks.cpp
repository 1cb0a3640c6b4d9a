// Preloaded (LD_PRELOAD) into a program that startup_probe starts: writes the
// monotonic time at which each start-up step returns, "startup-mark <step>
// <ns>" a line, to standard error, where the probe collects it. The steps are
// GTK and WebKit calls that the game and the floor programs all make, so one
// timeline fits each:
//   libraries loaded (this library's constructor: the dynamic loader is done),
//   gtk_init, accessibility root (the game names its application there),
//   session bus (connected), registration (GApplication), web context,
//   window shown, load requested, load started and page loaded (the first
//   load's WEBKIT_LOAD_STARTED and WEBKIT_LOAD_FINISHED: the page-load phase),
//   and each library opened at run time ("<file> opened").
// The game's sandbox check, where a program makes one: bubblewrap starting
// and started, and the wait for its answer (begun, answered): the spawn and
// the wait are the check's whole cost on the start-up's critical path.
//
// The web process gets this library too (STARTUP_MARKS_WEB_PRELOAD names a
// copy inside what its sandbox shows) and marks its own steps, "web process:
// <step>": its exec (from the kernel's start time, to 10 ms), libraries
// loaded, its main function, each library it opens at run time (graphics,
// media), the script engine's set-up, fonts, spell checking, media, and the
// first text shaped (the first layout). The network process, the D-Bus proxy
// and bubblewrap itself are not timed.
//
// It links nothing but the C library: GLib's calls it makes are looked up at
// run time, so that bubblewrap, which gets it on the way to the web process,
// loads no more than this.
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "preload.h"

namespace {

// Whose steps this process marks: the program's own, the web process's, or none.
const char* process_prefix = nullptr;
pid_t sandbox_check = 0;

long long nanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void mark_at(const char* step, long long ns) {
    if (!process_prefix) return;
    // Each step the first time only: a short list is all a start makes.
    static char marked[128][96];
    static int count = 0;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(marked[i], step) == 0) return;
    }
    if (count < 128) std::snprintf(marked[count++], sizeof marked[0], "%s", step);
    char line[192];
    const int length =
        std::snprintf(line, sizeof line, "startup-mark %s%s %lld\n", process_prefix, step, ns);
    // One write a line: the processes share the probe's file.
    if (length > 0) {
        [[maybe_unused]] const ssize_t written =
            write(STDERR_FILENO, line, std::min<std::size_t>(length, sizeof line - 1));
    }
}

void mark(const char* step) {
    mark_at(step, nanoseconds(CLOCK_MONOTONIC));
}

// When the kernel started this process (bubblewrap's fork of it), on the
// monotonic clock: its start time counts clock ticks since boot.
long long process_start_ns() {
    FILE* stat = std::fopen("/proc/self/stat", "r");
    if (!stat) return 0;
    char text[1024] = {};
    const std::size_t read = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[read] = '\0';
    const char* fields = std::strrchr(text, ')');
    if (!fields) return 0;
    unsigned long long start_ticks = 0;
    // The 22nd field; after the name come the 3rd onwards.
    if (std::sscanf(
            fields + 2,
            "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
            &start_ticks) != 1) {
        return 0;
    }
    const long long since_boot = start_ticks * (1000000000LL / sysconf(_SC_CLK_TCK));
    return since_boot - (nanoseconds(CLOCK_BOOTTIME) - nanoseconds(CLOCK_MONOTONIC));
}

__attribute__((constructor)) void start_marking() {
    if (std::string_view(program_invocation_short_name) == "WebKitWebProcess") {
        if (!std::getenv("STARTUP_MARKS_WEB_PRELOAD")) return;
        process_prefix = "web process: ";
        mark_at("exec", process_start_ns());
        mark("libraries loaded");
        return;
    }
    if (!std::getenv("STARTUP_MARKS_PROGRAM")) return;
    process_prefix = "";
    mark("libraries loaded");
    // Only the program and its web process are timed.
    unsetenv("STARTUP_MARKS_PROGRAM");
    unsetenv("LD_PRELOAD");
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_STARTED) mark("load started");
    if (event == WEBKIT_LOAD_FINISHED) mark("page loaded");
}

void watch_first_load(WebKitWebView* view) {
    static bool watching = false;
    if (watching) return;
    watching = true;
    glib<gulong (*)(gpointer, const gchar*, GCallback, gpointer, GClosureNotify, GConnectFlags)>(
        "g_signal_connect_data")(view, "load-changed", G_CALLBACK(on_load_changed), nullptr,
                                 nullptr, GConnectFlags(0));
}

// The program a spawn starts: the one after "--" when the sandbox wraps it.
std::string_view spawned_program(const gchar* const* argv) {
    const gchar* program = argv[0];
    if (std::string_view(program).ends_with("/bwrap")) {
        for (const gchar* const* arg = argv; *arg; ++arg) {
            if (std::string_view(*arg) == "--" && arg[1]) program = arg[1];
        }
    }
    const std::string_view path(program);
    return path.substr(path.find_last_of('/') + 1);
}

// A library opened at run time, by its file name: "<name> opened".
void mark_opened(const char* path) {
    if (!path || !process_prefix) return;
    const char* slash = std::strrchr(path, '/');
    char step[96];
    std::snprintf(step, sizeof step, "%s opened", slash ? slash + 1 : path);
    mark(step);
}

}  // namespace

extern "C" {

gboolean gtk_init_check(int* argc, char*** argv) {
    const gboolean opened = real<gboolean (*)(int*, char***)>("gtk_init_check")(argc, argv);
    mark("gtk_init");
    return opened;
}

void gtk_init(int* argc, char*** argv) {
    real<void (*)(int*, char***)>("gtk_init")(argc, argv);
    mark("gtk_init");
}

AtkObject* atk_get_root() {
    AtkObject* root = real<AtkObject* (*)()>("atk_get_root")();
    mark("accessibility root");
    return root;
}

GDBusConnection* g_bus_get_sync(GBusType type, GCancellable* cancellable, GError** error) {
    GDBusConnection* bus = real<GDBusConnection* (*)(GBusType, GCancellable*, GError**)>(
        "g_bus_get_sync")(type, cancellable, error);
    if (type == G_BUS_TYPE_SESSION) mark("session bus");
    return bus;
}

gboolean g_application_register(GApplication* application, GCancellable* cancellable,
                                GError** error) {
    const gboolean registered = real<gboolean (*)(GApplication*, GCancellable*, GError**)>(
        "g_application_register")(application, cancellable, error);
    mark("registration");
    return registered;
}

WebKitWebContext* webkit_web_context_new_with_website_data_manager(
    WebKitWebsiteDataManager* manager) {
    WebKitWebContext* context = real<WebKitWebContext* (*)(WebKitWebsiteDataManager*)>(
        "webkit_web_context_new_with_website_data_manager")(manager);
    mark("web context");
    return context;
}

void gtk_widget_show_all(GtkWidget* widget) {
    real<void (*)(GtkWidget*)>("gtk_widget_show_all")(widget);
    mark("window shown");
}

void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
    watch_first_load(view);
    real<void (*)(WebKitWebView*, const gchar*)>("webkit_web_view_load_uri")(view, uri);
    mark("load requested");
}

void webkit_web_view_load_bytes(WebKitWebView* view, GBytes* bytes, const gchar* mime_type,
                                const gchar* encoding, const gchar* base_uri) {
    watch_first_load(view);
    real<void (*)(WebKitWebView*, GBytes*, const gchar*, const gchar*, const gchar*)>(
        "webkit_web_view_load_bytes")(view, bytes, mime_type, encoding, base_uri);
    mark("load requested");
}

gboolean g_spawn_async_with_pipes(const gchar* folder, gchar** argv, gchar** envp,
                                  GSpawnFlags flags, GSpawnChildSetupFunc setup, gpointer data,
                                  GPid* pid, gint* input, gint* output, gint* error_output,
                                  GError** error) {
    const bool checking = std::string_view(argv[0]).ends_with("/bwrap");
    if (checking) mark("sandbox check starting");
    const gboolean spawned =
        real<gboolean (*)(const gchar*, gchar**, gchar**, GSpawnFlags, GSpawnChildSetupFunc,
                          gpointer, GPid*, gint*, gint*, gint*, GError**)>(
            "g_spawn_async_with_pipes")(folder, argv, envp, flags, setup, data, pid, input, output,
                                        error_output, error);
    if (checking && spawned && pid) {
        sandbox_check = *pid;
        mark("sandbox check started");
    }
    return spawned;
}

pid_t waitpid(pid_t pid, int* status, int options) {
    const bool checking = sandbox_check != 0 && pid == sandbox_check;
    if (checking) mark("sandbox check awaited");
    const pid_t ended = real<pid_t (*)(pid_t, int*, int)>("waitpid")(pid, status, options);
    if (checking) mark("sandbox check answered");
    return ended;
}

GSubprocess* g_subprocess_launcher_spawnv(GSubprocessLauncher* launcher, const gchar* const* argv,
                                          GError** error) {
    const std::string_view program = spawned_program(argv);
    const char* web_preload = std::getenv("STARTUP_MARKS_WEB_PRELOAD");
    if (process_prefix && program == "WebKitWebProcess" && web_preload) {
        glib<void (*)(GSubprocessLauncher*, const gchar*, const gchar*, gboolean)>(
            "g_subprocess_launcher_setenv")(launcher, "LD_PRELOAD", web_preload, TRUE);
    }
    GSubprocess* process =
        real<GSubprocess* (*)(GSubprocessLauncher*, const gchar* const*, GError**)>(
            "g_subprocess_launcher_spawnv")(launcher, argv, error);
    char step[96];
    std::snprintf(step, sizeof step, "%.*s spawned", int(program.size()), program.data());
    mark(step);
    return process;
}

// The web process's own steps.

int _ZN6WebKit14WebProcessMainEiPPc(int argc, char** argv) {
    mark("main");
    return real<int (*)(int, char**)>("_ZN6WebKit14WebProcessMainEiPPc")(argc, argv);
}

void* dlopen(const char* path, int flags) {
    void* library = real<void* (*)(const char*, int)>("dlopen")(path, flags);
    if (library) mark_opened(path);
    return library;
}

void _ZN3JSC10initializeEv() {
    mark("script engine: set-up starting");
    real<void (*)()>("_ZN3JSC10initializeEv")();
    mark("script engine: set up");
}

void* FcInitLoadConfigAndFonts() {
    mark("fonts: configuration loading");
    void* config = real<void* (*)()>("FcInitLoadConfigAndFonts")();
    mark("fonts: configuration loaded");
    return config;
}

void* FcFontMatch(void* config, void* pattern, int* result) {
    mark("fonts: first match starting");
    void* match = real<void* (*)(void*, void*, int*)>("FcFontMatch")(config, pattern, result);
    mark("fonts: first match");
    return match;
}

gboolean gst_init_check(int* argc, char*** argv, GError** error) {
    mark("media: GStreamer starting");
    const gboolean started =
        real<gboolean (*)(int*, char***, GError**)>("gst_init_check")(argc, argv, error);
    mark("media: GStreamer started");
    return started;
}

void* enchant_broker_init() {
    mark("spell checking: starting");
    void* broker = real<void* (*)()>("enchant_broker_init")();
    mark("spell checking: started");
    return broker;
}

void hb_shape(hb_font_t* font, hb_buffer_t* buffer, const hb_feature_t* features,
              unsigned int count) {
    mark("first text shaped: starting");
    real<void (*)(hb_font_t*, hb_buffer_t*, const hb_feature_t*, unsigned int)>("hb_shape")(
        font, buffer, features, count);
    mark("first text shaped");
}

}  // extern "C"
