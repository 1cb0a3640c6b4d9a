// The least GTK + WebKitGTK program that shows the game page from a file,
// fullscreen like the game: what the host's start-up and memory are held to.
// Usage: baseline_viewer <page.html>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: baseline_viewer <page.html>\n");
        return 2;
    }
    gtk_init(nullptr, nullptr);
    g_autofree gchar* path = g_canonicalize_filename(argv[1], nullptr);
    g_autofree gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "baseline");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
    gtk_widget_show_all(window);
    gtk_window_fullscreen(GTK_WINDOW(window));
    gtk_main();
    return 0;
}
