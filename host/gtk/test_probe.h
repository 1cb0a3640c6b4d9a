#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

namespace hollowgate {

// Test builds only: every line the console prints is written to standard
// output as one JSON value a line (a string, or for a picture line an object
// with its geometry), so desktop tests read exact text. So are the page's
// size whenever it changes ({"viewport": [w, h]}) and its console faces. With
// HOLLOWGATE_PROBE_REACH set to an address, the page tries to reach it in
// every way a page can once loaded, and says how each ended ({"reach": …});
// with HOLLOWGATE_PROBE_LEAVE, it tries to leave for it ({"leave": …}).
void install_test_probe(WebKitUserContentManager* content);

// Test builds only: with HOLLOWGATE_PROBE_FOREIGN_PAGE set, once the game's
// page has loaded a page from another address is let in past the host's
// navigation guard, and it reports what the bridge answers it
// ({"foreignBridge": …}). Connected before the host's own guard.
void open_foreign_page_if_asked(WebKitWebView* web_view);

// Test builds only: each line read from standard input is typed into the
// console and entered, for displays where no tool can send keys (a headless
// Wayland compositor has no keyboard).
void type_lines_from_standard_input(WebKitWebView* web_view);

// Test builds only: the colours the GTK theme in use gives the window, as
// {"windowStyle": {"background": …, "color": …}}, now and whenever they change.
void watch_window_style(GtkWidget* window);

// Test builds only: a forwarded launch presented the window, with the
// activation token it carried (null without one), as {"presented": token}.
void report_presented(const gchar* token);

// Test builds only: a failure's dialog is up, with its line and its X window
// (0 elsewhere), as {"dialog": {"line": …, "window": …}}.
void report_failure_dialog(GtkWidget* dialog, std::string_view line);

}  // namespace hollowgate
