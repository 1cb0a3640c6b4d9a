/* The floor for typing: a plain GTK 3 entry at the bottom of a black
 * fullscreen window, drawn by GTK itself, no web engine. The typing bench
 * reads its echo off the screen exactly as it reads the console's.
 * Usage: entry_floor */
#include <gtk/gtk.h>

static const char* const kStyle =
    "window, entry { background: black; color: rgb(204,204,204); border: none;"
    " box-shadow: none; font: 20px monospace; }";

int main(void) {
    gtk_init(NULL, NULL);
    GtkCssProvider* style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(style, kStyle, -1, NULL);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(style),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* entry = gtk_entry_new();
    gtk_box_pack_end(GTK_BOX(column), entry, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), column);
    gtk_widget_show_all(window);
    gtk_window_fullscreen(GTK_WINDOW(window));
    gtk_widget_grab_focus(entry);
    gtk_main();
    return 0;
}
