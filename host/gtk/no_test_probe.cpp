// The game's side of the test probe's seam: nothing is watched or driven.
#include "test_probe.h"

namespace hollowgate {

void probe_content(WebKitUserContentManager*) {}
void probe_window(GtkWidget*, WebKitWebView*) {}
void probe_presented(const gchar*) {}
void probe_failure_dialog(GtkWidget*, std::string_view) {}

}  // namespace hollowgate
