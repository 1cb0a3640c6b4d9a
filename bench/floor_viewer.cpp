// The least GTK + WebKitGTK program that shows the game page from a file,
// fullscreen, with the engine set up as the game sets it up (sandbox on,
// drawing in software without the DMA-BUF renderer and without GTK's own GL
// set-up, no WebGL, document-viewer caches, a persistent profile in the given
// folder): the engine's floor for the host's start-up and memory.
//
// With --design-needs it adds what the game's design needs on top of the
// floor, as the game does them: registering on the session bus as a
// GtkApplication and checking for a running copy, the page served from memory
// through a URI scheme of its own, and a user script with a message handler.
// With --game-theme it draws with the game's own small GTK theme, as the game
// does, to show what the floor would gain from it.
// With --engine-defaults it leaves the engine as it comes (the sandbox still
// on): the floor any program with this engine starts from.
// Usage: floor_viewer <page.html> <profile folder> [--design-needs] [--game-theme]
//                        [--engine-defaults]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

#include "game_theme.h"

namespace {

GBytes* page = nullptr;

void serve_page(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(page);
    webkit_uri_scheme_request_finish(request, stream, g_bytes_get_size(page),
                                     "text/html; charset=utf-8");
    g_object_unref(stream);
}

void answer_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {}

}  // namespace

int main(int argc, char** argv) {
    bool needs = false;
    bool game_theme = false;
    bool engine_defaults = false;
    for (int i = 3; i < argc; ++i) {
        needs = needs || std::strcmp(argv[i], "--design-needs") == 0;
        game_theme = game_theme || std::strcmp(argv[i], "--game-theme") == 0;
        engine_defaults = engine_defaults || std::strcmp(argv[i], "--engine-defaults") == 0;
    }
    if (argc < 3 || argc - 3 != int(needs) + int(game_theme) + int(engine_defaults)) {
        std::fprintf(stderr,
                     "usage: floor_viewer <page.html> <profile folder> [--design-needs] "
                     "[--game-theme] [--engine-defaults]\n");
        return 2;
    }
    if (!engine_defaults) {
        g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
        g_setenv("GDK_GL", "disable", FALSE);
    }
    if (game_theme) hollowgate::use_game_theme();
    gtk_init(nullptr, nullptr);
    if (needs) {
        GApplication* application = G_APPLICATION(
            gtk_application_new("org.hollowgatedos.Floor", G_APPLICATION_HANDLES_COMMAND_LINE));
        if (!g_application_register(application, nullptr, nullptr) ||
            g_application_get_is_remote(application)) {
            return 1;
        }
    }
    g_autofree gchar* path = g_canonicalize_filename(argv[1], nullptr);
    g_autofree gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
    g_autofree gchar* data = g_build_filename(argv[2], "data", nullptr);
    g_autofree gchar* cache = g_build_filename(argv[2], "cache", nullptr);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data, "base-cache-directory", cache, nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    if (!engine_defaults) {
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (needs) {
        gchar* text = nullptr;
        gsize size = 0;
        if (!g_file_get_contents(path, &text, &size, nullptr)) return 1;
        page = g_bytes_new_take(text, size);
        webkit_web_context_register_uri_scheme(context, "floor", serve_page, nullptr, nullptr);
        webkit_user_content_manager_register_script_message_handler(content, "floor");
        g_signal_connect(content, "script-message-received::floor", G_CALLBACK(answer_message),
                         nullptr);
        WebKitUserScript* script = webkit_user_script_new(
            "window.floor = (name) => window.webkit.messageHandlers.floor.postMessage(name);",
            WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
            nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "baseline");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, nullptr));
    if (!engine_defaults) {
        WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_enable_webgl(settings, FALSE);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), needs ? "floor://app/index.html" : uri);
    gtk_widget_show_all(window);
    gtk_window_fullscreen(GTK_WINDOW(window));
    gtk_main();
    return 0;
}
