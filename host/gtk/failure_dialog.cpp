#include "failure_dialog.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <string>

#include "game_theme.h"
#include "identity.h"
#include "test_probe.h"

namespace hollowgate {

bool has_terminal() {
    return isatty(STDIN_FILENO) || isatty(STDOUT_FILENO) || isatty(STDERR_FILENO);
}

void show_failure_dialog(std::string_view line) {
    // A failure while the dialog is up (the dialog runs the event loop) ends
    // the program with the first line shown.
    static bool showing = false;
    if (showing) return;
    showing = true;
    // A dialog is seen as the desktop draws every other one.
    follow_desktop_theme(gdk_screen_get_default());
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", std::string(line).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), std::string(kDisplayName).c_str());
    gtk_widget_show_all(dialog);
    probe_failure_dialog(dialog, line);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

}  // namespace hollowgate
