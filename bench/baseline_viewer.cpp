// The least GTK + WebKitGTK program that shows the game page from a file,
// fullscreen, with the engine set up as the game sets it up (sandbox on,
// drawing in software, no WebGL, document-viewer caches, a persistent profile
// in the given folder): the engine's floor for the host's start-up and memory.
// Usage: baseline_viewer <page.html> <profile folder>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: baseline_viewer <page.html> <profile folder>\n");
        return 2;
    }
    gtk_init(nullptr, nullptr);
    g_autofree gchar* path = g_canonicalize_filename(argv[1], nullptr);
    g_autofree gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
    g_autofree gchar* data = g_build_filename(argv[2], "data", nullptr);
    g_autofree gchar* cache = g_build_filename(argv[2], "cache", nullptr);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data, "base-cache-directory", cache, nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "baseline");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_webgl(settings, FALSE);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
    gtk_widget_show_all(window);
    gtk_window_fullscreen(GTK_WINDOW(window));
    gtk_main();
    return 0;
}
