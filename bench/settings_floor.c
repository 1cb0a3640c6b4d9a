/* The least GTK 3 + WebKitGTK 4.1 program that shows the game's page with the
 * game's engine settings and nothing else: the default web context with
 * document-viewer caches and the sandbox on, one undecorated 800 x 600 window
 * fullscreened once shown, a web view drawing without hardware acceleration
 * or WebGL, the served page loaded from a file. No environment variables, no
 * theme, no scheme handler, no bridge, no single instance.
 * Usage: settings_floor <page.html> */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        g_printerr("usage: settings_floor <page.html>\n");
        return 2;
    }
    gtk_init(NULL, NULL);
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_set_sandbox_enabled(context, TRUE);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_webgl(settings, FALSE);
    gtk_container_add(GTK_CONTAINER(window), view);

    gchar* path = g_canonicalize_filename(argv[1], NULL);
    gchar* uri = g_filename_to_uri(path, NULL, NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
    g_free(uri);
    g_free(path);
    gtk_widget_show_all(window);
    gtk_window_fullscreen(GTK_WINDOW(window));
    gtk_main();
    return 0;
}
