// The GTK + WebKitGTK window shell: the application with its single-instance
// guard, window "main" with its web view, the page scheme and the script bridge.
#include "shell.h"

#include <X11/Xlib.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "accessibility_bus.h"
#include "command_dispatch.h"
#include "engine_environment.h"
#include "failure_dialog.h"
#include "game_theme.h"
#include "glib_ptr.h"
#include "identity.h"
#include "process_exit.h"
#include "profile_folders.h"
#include "sandbox_check.h"
#include "screen_reader_announcement.h"
#include "steady_caret.h"
#include "test_probe.h"
#include "web_process_cleanup.h"
#include "web_view_restarts.h"

namespace hollowgate {
namespace {

// Far below the bus's default of 25 s, far above a busy copy's answer.
constexpr gint kRunningCopyTimeoutMs = 5000;

// Scheme and host never change: the page's saved record belongs to this origin.
constexpr std::string_view kPageScheme = "hollowgatedos";
constexpr std::string_view kPageOrigin = "hollowgatedos://app";
constexpr std::string_view kStartPage = "hollowgatedos://app/index.html";
constexpr std::string_view kStartPath = "/index.html";
constexpr std::string_view kBridgeChannel = "hostBridge";
constexpr std::string_view kAnnouncementChannel = "hostAnnouncement";

// GTK 3 names the application on the accessibility bus by its program name
// (its toplevel accessible answers g_get_prgname()), which here is the
// identifier, so that desktops match the window with its entry. Screen
// readers say the product's name instead. Goes with GTK 4, which names it
// by the application name.
const gchar* accessible_application_name(AtkObject*) {
    return kDisplayName.data();
}

void name_application_for_assistive_technology() {
    if (AtkObject* root = atk_get_root()) {
        ATK_OBJECT_GET_CLASS(root)->get_name = accessible_application_name;
    }
}

// On Wayland, GTK 3 answers a lost compositor with one of these messages and
// _exit(1) right after (gdkeventsource-wayland.c, gdkdisplay-wayland.c);
// the message is the last moment to end as a failure instead.
bool reports_lost_wayland_display(std::string_view message) {
    return message.starts_with("Error reading events from display") ||
           message.starts_with("Error flushing display") ||
           (message.starts_with("Error ") && message.ends_with("dispatching to Wayland display."));
}

// The token a launcher hands a second launch, with which the running copy
// may take the focus (xdg-activation; DESKTOP_STARTUP_ID on older launchers).
const gchar* activation_token(GApplicationCommandLine* command_line) {
    const gchar* token = g_application_command_line_getenv(command_line, "XDG_ACTIVATION_TOKEN");
    return token ? token : g_application_command_line_getenv(command_line, "DESKTOP_STARTUP_ID");
}

std::string application_object_path() {
    std::string path = "/" + std::string(kIdentifier);
    for (char& c : path) {
        if (c == '.') c = '/';
    }
    return path;
}

// Registering hands a second launch to the running copy, but waits the bus's
// default 25 s for an answer; a stopped or hung copy is caught sooner here.
void fail_if_running_copy_hangs() {
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return;
    GVariantPtr owner(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", std::string(kIdentifier).c_str()),
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kRunningCopyTimeoutMs, nullptr, nullptr));
    if (!owner) return;
    const gchar* owner_name = nullptr;
    g_variant_get(owner.get(), "(&s)", &owner_name);
    GErrorPtr error;
    const GVariantPtr actions(g_dbus_connection_call_sync(
        bus.get(), owner_name, application_object_path().c_str(), "org.gtk.Actions", "DescribeAll",
        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, kRunningCopyTimeoutMs, nullptr,
        GErrorOut(error)));
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
        throw ShellError("the running copy of hollowgatedos does not answer");
    }
}

// A script message's text, taken as bytes: a NUL inside it stays.
std::string script_message_text(JSCValue* value) {
    GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return std::string(data ? data : "", size);
}

bool is_own_page(const gchar* uri) {
    return uri && std::string_view(uri).starts_with(std::string(kPageOrigin) + "/");
}

// A browser's context menu (Reload, Back, Inspect) has no place in the game.
gboolean suppress_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                               gpointer) {
    return TRUE;
}

// Lives on run_shell's stack for as long as the event loop runs.
struct GtkShell {
    explicit GtkShell(const AppContext& app) : context(app) {}

    const AppContext& context;
    GObjectPtr<GtkApplication> application;
    GObjectPtr<WebKitWebContext> web_context;
    GtkWidget* main_window = nullptr;  // owned by GTK while it is open
    WebKitWebView* web_view = nullptr;
    std::optional<ScreenReaderAnnouncer> announcer;  // made with the window
    PreparedFolders folders;
    std::optional<SandboxCheck> sandbox_check;
    std::optional<std::string> sandbox_off;  // the line said when the sandbox cannot start
    WebViewRestarts web_view_restarts;

    int run(int argc, char** argv);
    void create_main_window();
    void load_start_page();
    void retell_focus();
    void present(const gchar* token);
    WebKitWebContext* create_web_context();
    WebKitUserContentManager* create_content_manager();

    static gint on_command_line(GApplication*, GApplicationCommandLine* command_line,
                                GtkShell* self);
    static void on_page_request(WebKitURISchemeRequest* request, GtkShell* self);
    static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, GtkShell* self);
    static void on_announcement_message(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                        GtkShell* self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, GtkShell*);
    static gboolean on_delete_event(GtkWidget*, GdkEvent*, GtkShell*);
    static gboolean on_window_state(GtkWidget* window, GdkEventWindowState* event, GtkShell*);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                          GtkShell* self);
    static gboolean on_signal(gpointer signal);
    static int on_display_lost(Display*);
    static GLogWriterOutput write_log(GLogLevelFlags level, const GLogField* fields, gsize count,
                                      gpointer);
};

GtkShell* running = nullptr;

[[noreturn]] void fail_while_running(std::string_view why) {
    fail("hollowgatedos: " + std::string(why));
}

// Without a display left nothing can be shown: the line alone.
[[noreturn]] void fail_without_display() {
    set_failure_notice(nullptr);
    fail_while_running("lost the connection to the display");
}

// The game is over: its window, whose page may be gone, makes way for the dialog.
void show_failure(std::string_view line) {
    if (running && running->main_window) gtk_widget_hide(running->main_window);
    show_failure_dialog(line);
}

int GtkShell::run(int argc, char** argv) {
    // Bubblewrap starts while GTK does; its answer is needed only for the web context.
    sandbox_check.emplace(SandboxCheck::start());
    // Then: GLib reads the user's folders once and keeps them.
    folders = prepare_profile_folders(kIdentifier);
    g_log_set_writer_func(write_log, nullptr, nullptr);
    set_up_engine_environment();
    use_game_theme();
    // The first connection to the session bus, which starts GLib's bus thread.
    const GObjectPtr<GDBusConnection> session_bus = start_accessibility_bus();
    // The program name becomes the window class, which desktops match with
    // the desktop entry named after the identifier.
    g_set_prgname(std::string(kIdentifier).c_str());
    g_set_application_name(std::string(kDisplayName).c_str());
    if (!gtk_init_check(nullptr, nullptr)) throw ShellError("cannot open display");
    keep_caret_steady();
    set_before_exit(end_web_processes);
    // Started from the desktop's menu, a failure's line would reach nobody.
    if (!has_terminal()) set_failure_notice(show_failure);
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) XSetIOErrorHandler(on_display_lost);
    name_application_for_assistive_technology();

    fail_if_running_copy_hangs();
    // The environment travels with a second launch for its activation token.
    application.reset(
        gtk_application_new(std::string(kIdentifier).c_str(),
                            static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                           G_APPLICATION_SEND_ENVIRONMENT)));
    g_signal_connect(application.get(), "command-line", G_CALLBACK(on_command_line), this);
    GErrorPtr error;
    if (!g_application_register(G_APPLICATION(application.get()), nullptr, GErrorOut(error))) {
        throw ShellError(error ? error->message : "cannot register the application");
    }
    if (GDBusConnection* bus =
            g_application_get_dbus_connection(G_APPLICATION(application.get()))) {
        // The bus only keeps a second copy away: losing it must not end the game.
        g_dbus_connection_set_exit_on_close(bus, FALSE);
    } else {
        // The web sandbox would try to bind this unusable bus and not start.
        g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(signal, on_signal, GINT_TO_POINTER(signal));
    }
    // Read by the callbacks that carry no data of their own.
    running = this;
    return g_application_run(G_APPLICATION(application.get()), argc, argv);
}

gint GtkShell::on_command_line(GApplication*, GApplicationCommandLine* command_line,
                               GtkShell* self) {
    // A second launch brings the running copy's window to the front; its
    // directory and arguments are not used.
    if (g_application_command_line_get_is_remote(command_line)) {
        if (self->main_window) self->present(activation_token(command_line));
        return EXIT_SUCCESS;
    }
    if (!self->main_window) self->create_main_window();
    return EXIT_SUCCESS;
}

void GtkShell::present(const gchar* token) {
    GdkDisplay* display = gtk_widget_get_display(main_window);
    // Wayland compositors hand the focus only to a window that shows the
    // launcher's token; GTK presents with the display's one.
    if (token && GDK_IS_WAYLAND_DISPLAY(display)) {
        gdk_wayland_display_set_startup_notification_id(display, token);
    }
    probe_presented(token);
    gtk_window_present_with_time(GTK_WINDOW(main_window), GDK_CURRENT_TIME);
}

WebKitWebContext* GtkShell::create_web_context() {
    // A persistent profile in the identifier's folders keeps the page's local storage.
    const std::optional<ProfileFolders>& profile = folders.profile;
    GObjectPtr<WebKitWebsiteDataManager> data(
        profile ? webkit_website_data_manager_new("base-data-directory", profile->data.c_str(),
                                                  "base-cache-directory", profile->cache.c_str(),
                                                  nullptr)
                : webkit_website_data_manager_new_ephemeral());
    web_context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    // Where bubblewrap cannot start, the engine would stop at the first web
    // process; the game plays without the sandbox and says why.
    if (const std::optional<SandboxFailure> failure = sandbox_check->finish()) {
        sandbox_off = sandbox_off_line(*failure);
    }
    webkit_web_context_set_sandbox_enabled(web_context.get(), !sandbox_off);
    // One small page that is never navigated away from: no caches for browsing.
    webkit_web_context_set_cache_model(web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(
        web_context.get(), std::string(kPageScheme).c_str(),
        reinterpret_cast<WebKitURISchemeRequestCallback>(on_page_request), this, nullptr);
    return web_context.get();
}

WebKitUserContentManager* GtkShell::create_content_manager() {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const std::string channel(kBridgeChannel);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, channel.c_str(),
                                                                           nullptr);
    g_signal_connect(content, ("script-message-with-reply-received::" + channel).c_str(),
                     G_CALLBACK(on_bridge_message), this);
    const std::string announcements(kAnnouncementChannel);
    webkit_user_content_manager_register_script_message_handler(content, announcements.c_str());
    g_signal_connect(content, ("script-message-received::" + announcements).c_str(),
                     G_CALLBACK(on_announcement_message), this);
    WebKitUserScript* bridge =
        webkit_user_script_new(context.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, bridge);
    webkit_user_script_unref(bridge);
    probe_content(content);
    return content;
}

void GtkShell::create_main_window() {
    const WindowDescription& description = context.window;
    main_window = gtk_application_window_new(application.get());
    gtk_widget_set_name(main_window, std::string(description.label).c_str());
    gtk_window_set_title(GTK_WINDOW(main_window), std::string(description.title).c_str());
    announcer.emplace(GTK_WINDOW(main_window), [this] { retell_focus(); });
    gtk_window_set_default_size(GTK_WINDOW(main_window), description.width, description.height);

    GBytesPtr icon_bytes(g_bytes_new_static(context.icon_rgba.data(), context.icon_rgba.size()));
    GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_bytes(icon_bytes.get(), GDK_COLORSPACE_RGB, TRUE,
                                                         8, kIconSize, kIconSize, kIconSize * 4));
    gtk_window_set_icon(GTK_WINDOW(main_window), icon.get());
    g_signal_connect(main_window, "delete-event", G_CALLBACK(on_delete_event), this);
    g_signal_connect(main_window, "window-state-event", G_CALLBACK(on_window_state), this);

    GObjectPtr<WebKitUserContentManager> content(create_content_manager());
    web_view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", create_web_context(),
                                     "user-content-manager", content.get(), nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(web_view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_javascript(settings, TRUE);
    // A text console needs no GPU compositing and no WebGL: drawing in software
    // starts faster and keeps a smaller web process, with the same picture.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_webgl(settings, FALSE);
    g_signal_connect(web_view, "context-menu", G_CALLBACK(suppress_context_menu), nullptr);
    probe_window(main_window, web_view);
    g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     this);
    gtk_container_add(GTK_CONTAINER(main_window), GTK_WIDGET(web_view));

    load_start_page();
    gtk_widget_show_all(main_window);
    // Described as 800 × 600 but always played fullscreen, from right after creation.
    gtk_window_fullscreen(GTK_WINDOW(main_window));

    // Said once the window is open, so that a failed start still prints one line.
    for (const std::string& warning : folders.warnings) print_error_line(warning);
    if (sandbox_off) {
        print_error_line(*sandbox_off);
    } else if (geteuid() == 0) {
        print_error_line(
            "hollowgatedos: running as root, the web sandbox cannot fully isolate the "
            "page; play as an ordinary user");
    }
}

void GtkShell::retell_focus() {
    if (!web_view || !is_own_page(webkit_web_view_get_uri(web_view))) return;
    // The sandboxed web process never hears of a reader that starts after
    // it (the sandbox's bus proxy drops the registry's news), so it tells
    // such a reader nothing, and Orca 43 then takes the page's root for the
    // focus and letters for its own keys. Told here, in this process, that
    // the view has the focus, every reader passes the keys to the game.
    AtkObject* view = gtk_widget_get_accessible(GTK_WIDGET(web_view));
    if (view && gtk_widget_has_focus(GTK_WIDGET(web_view))) {
        atk_object_notify_state_change(view, ATK_STATE_FOCUSED, TRUE);
    }
    // The page's own function; where the page has none yet, nothing happens.
    webkit_web_view_evaluate_javascript(web_view, "window.retellFocus?.()", -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

// The first load hands the page to the engine in one piece, with the page's
// own address as its base: the same origin (and so the same saved record) as
// a load through the scheme, which WebKit would read in 8 KiB pieces. Reloads
// go through the scheme.
void GtkShell::load_start_page() {
    const std::optional<std::string> page = context.pages.lookup(kStartPath);
    if (!page) {
        webkit_web_view_load_uri(web_view, std::string(kStartPage).c_str());
        return;
    }
    GBytesPtr bytes(g_bytes_new(page->data(), page->size()));
    webkit_web_view_load_bytes(web_view, bytes.get(), "text/html", "utf-8",
                               std::string(kStartPage).c_str());
}

void GtkShell::on_page_request(WebKitURISchemeRequest* request, GtkShell* self) {
    const gchar* path = webkit_uri_scheme_request_get_path(request);
    const auto page = self->context.pages.lookup(path ? path : "");
    if (!page) {
        GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page"));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    GBytesPtr bytes(g_bytes_new(page->data(), page->size()));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(page->size())));
    webkit_uri_scheme_response_set_content_type(response.get(), "text/html; charset=utf-8");
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean GtkShell::on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                     WebKitScriptMessageReply* reply, GtkShell* self) {
    // A name with a NUL in it is compared whole.
    const std::string name = script_message_text(value);
    // Only the game's own page may send host commands.
    const std::string rejection = is_own_page(webkit_web_view_get_uri(self->web_view))
                                      ? run_page_command(name)
                                      : "host commands are not available to this page";
    webkit_script_message_reply_return_error_message(reply, rejection.c_str());
    return TRUE;
}

void GtkShell::on_announcement_message(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                       GtkShell* self) {
    if (!is_own_page(webkit_web_view_get_uri(self->web_view))) return;
    const std::string text = script_message_text(webkit_javascript_result_get_js_value(message));
    // A reader says a name up to its first NUL: what follows it is not told.
    if (self->announcer)
        self->announcer->announce(std::string_view(text).substr(0, text.find('\0')));
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, GtkShell*) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    // The window shows the game and nothing else: no other address, no pop-up.
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitURIRequest* request = webkit_navigation_action_get_request(
        webkit_navigation_policy_decision_get_navigation_action(navigation));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        is_own_page(webkit_uri_request_get_uri(request))) {
        return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean GtkShell::on_delete_event(GtkWidget*, GdkEvent*, GtkShell*) {
    exit_now();
}

gboolean GtkShell::on_window_state(GtkWidget* window, GdkEventWindowState* event, GtkShell*) {
    if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) &&
        !(event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN)) {
        follow_desktop_theme(gtk_widget_get_screen(window));
    }
    return FALSE;
}

void GtkShell::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                         GtkShell* self) {
    if (!self->web_view_restarts.restart_allowed(WebViewRestarts::Clock::now())) {
        fail_while_running(kWebViewGaveUp);
    }
    webkit_web_view_load_uri(view, std::string(kStartPage).c_str());
}

gboolean GtkShell::on_signal(gpointer signal) {
    exit_by_signal(GPOINTER_TO_INT(signal));
}

// GLib and WebKit end the process with a trap on an error (a web process
// that the sandbox could not start, for one): end it as a failure instead,
// with the message as the one line.
GLogWriterOutput GtkShell::write_log(GLogLevelFlags level, const GLogField* fields, gsize count,
                                     gpointer data) {
    std::string message;
    for (gsize i = 0; i < count; ++i) {
        if (std::string_view(fields[i].key) == "MESSAGE" && fields[i].length < 0) {
            message = static_cast<const char*>(fields[i].value);
        }
    }
    if (reports_lost_wayland_display(message)) fail_without_display();
    if (!(level & G_LOG_LEVEL_ERROR)) return g_log_writer_default(level, fields, count, data);
    fail_while_running(message.empty() ? "a fatal error" : message);
}

int GtkShell::on_display_lost(Display*) {
    // Ends here: Xlib must not get control back.
    fail_without_display();
}

}  // namespace

std::string shell_bridge_script() {
    static_assert(kBridgeChannel == "hostBridge" && kAnnouncementChannel == "hostAnnouncement",
                  "the script names both channels");
    return R"((() => {
  const handlers = window.webkit.messageHandlers;
  const channel = handlers.hostBridge;
  const announcements = handlers.hostAnnouncement;
  Object.defineProperty(window, "hostBridge", {
    value: Object.freeze({
      invoke: (name) => channel.postMessage(String(name)),
      announce: (text) => announcements.postMessage(String(text)),
    }),
  });
})();
)";
}

int run_shell(const AppContext& context, int argc, char** argv) {
    GtkShell shell(context);
    return shell.run(argc, argv);
}

}  // namespace hollowgate
