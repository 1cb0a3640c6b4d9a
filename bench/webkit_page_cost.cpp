// Loads the game page from a file in a WebKitGTK view, fullscreen as in the
// game, runs a measuring script (an async function) in it, with the given
// arguments (JavaScript, none by default), and prints what it returns.
// Usage: webkit_page_cost <page.html> <script.js> [arguments]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

struct Run {
    std::string script;
    std::string arguments;
    // Starts as failure, so the process exits with 0 only after a value has come back and been
    // printed.
    int status = 1;
};

void on_result(GObject* view, GAsyncResult* result, gpointer data) {
    auto* run = static_cast<Run*>(data);
    g_autoptr(GError) error = nullptr;
    // Null when the script threw or its promise was rejected; error is then set, which the else
    // branch relies on.
    g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(view), result, &error);
    if (value) {
        // Indent 0 keeps the JSON on one line.
        g_autofree gchar* json = jsc_value_to_json(value, 0);
        std::printf("%s\n", json);
        run->status = 0;
    } else {
        std::fprintf(stderr, "webkit_page_cost: %s\n", error->message);
    }
    gtk_main_quit();
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* run = static_cast<Run*>(data);
    const std::string body = "return await (" + run->script + ")(" + run->arguments + ");";
    webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr,
                                                   nullptr, nullptr, on_result, run);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: webkit_page_cost <page.html> <script.js> [arguments]\n");
        return 2;
    }
    gtk_init(nullptr, nullptr);
    Run run;
    g_autofree gchar* script = nullptr;
    if (!g_file_get_contents(argv[2], &script, nullptr, nullptr)) return 2;
    run.script = script;
    if (argc == 4) run.arguments = argv[3];
    g_autofree gchar* path = g_canonicalize_filename(argv[1], nullptr);
    g_autofree gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &run);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
    gtk_widget_show_all(window);
    gtk_window_fullscreen(GTK_WINDOW(window));
    gtk_main();
    return run.status;
}
