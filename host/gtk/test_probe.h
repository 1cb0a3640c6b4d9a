#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

// The one seam through which the test build (hollowgatedos_probe, linked with
// test_probe.cpp) watches and drives the game; the game itself is linked with
// no_test_probe.cpp, where each hook does nothing.
namespace hollowgate {

// Every line the console prints is written to standard output as one JSON
// value a line (a string, or for a picture line an object with its
// geometry), so desktop tests read exact text; so are the page's size
// whenever it changes ({"viewport": [w, h]}), its console faces, and each
// answer's end ({"answered": …}). With HOLLOWGATE_PROBE_REACH set to an
// address, the page tries to reach it in every way a page can once loaded,
// and says how each ended ({"reach": …}); with HOLLOWGATE_PROBE_LEAVE, it
// tries to leave for it ({"leave": …}).
void probe_content(WebKitUserContentManager* content);

// Called once the window and its web view are made, before the host's
// navigation guard is connected. The colours the GTK theme in use gives the
// window, as {"windowStyle": …}, now and whenever they change; each line
// read from standard input typed into the console and entered (a headless
// Wayland compositor has no keyboard); with HOLLOWGATE_PROBE_FOREIGN_PAGE,
// once the game's page has loaded, a page from another address let in past
// the guard, which reports what the bridge answers it ({"foreignBridge": …}).
void probe_window(GtkWidget* window, WebKitWebView* web_view);

// A forwarded launch presented the window, with the activation token it
// carried (null without one), as {"presented": token}.
void probe_presented(const gchar* token);

// A failure's dialog is up, with its line and its X window (0 elsewhere), as
// {"dialog": {"line": …, "window": …}}.
void probe_failure_dialog(GtkWidget* dialog, std::string_view line);

}  // namespace hollowgate
