// Preloaded (LD_PRELOAD) into a program that startup_probe starts: appends the
// monotonic time at which each start-up step returns, "<step> <ns>" a line,
// to the file STARTUP_MARKS_FILE names. The steps are GTK and WebKit calls
// that the game and the floor programs all make, so one timeline fits each:
//   libraries loaded (this library's constructor: the dynamic loader is done),
//   gtk_init, accessibility root (the game names its application there),
//   session bus (connected), registration (GApplication), web context,
//   window shown, load requested, load started and page loaded (the first
//   load's WEBKIT_LOAD_STARTED and WEBKIT_LOAD_FINISHED: the page-load phase).
// The game's sandbox check, where a program makes one: bubblewrap starting
// and started, and the wait for its answer (begun, answered): the spawn and
// the wait are the check's whole cost on the start-up's critical path.
// Each step is marked the first time only.
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

FILE* marks = nullptr;
pid_t sandbox_check = 0;

void mark(const char* step) {
    static std::set<std::string> marked;
    if (!marks || !marked.insert(step).second) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(marks, "%s %lld\n", step, now.tv_sec * 1000000000LL + now.tv_nsec);
    std::fflush(marks);
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void open_marks() {
    if (const char* path = std::getenv("STARTUP_MARKS_FILE")) marks = std::fopen(path, "a");
    mark("libraries loaded");
    // The engine's own processes are not timed.
    unsetenv("LD_PRELOAD");
    unsetenv("STARTUP_MARKS_FILE");
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_STARTED) mark("load started");
    if (event == WEBKIT_LOAD_FINISHED) mark("page loaded");
}

void watch_first_load(WebKitWebView* view) {
    static bool watching = false;
    if (watching) return;
    watching = true;
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

// The program a spawn starts: the one after "--" when the sandbox wraps it.
std::string spawned_program(const gchar* const* argv) {
    const gchar* program = argv[0];
    if (std::string_view(program).ends_with("/bwrap")) {
        for (const gchar* const* arg = argv; *arg; ++arg) {
            if (std::string_view(*arg) == "--" && arg[1]) program = arg[1];
        }
    }
    const std::string_view path(program);
    return std::string(path.substr(path.find_last_of('/') + 1));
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
    GSubprocess* process =
        real<GSubprocess* (*)(GSubprocessLauncher*, const gchar* const*, GError**)>(
            "g_subprocess_launcher_spawnv")(launcher, argv, error);
    mark((spawned_program(argv) + " spawned").c_str());
    return process;
}

}  // extern "C"
