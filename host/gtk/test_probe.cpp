/*
 * Scripts injected into the page post what it prints and how it behaves to a message handler,
 * which writes each message as one line of JSON on standard output. The other way, lines from
 * standard input become calls to a function those scripts leave on the page's window object.
 * Handlers on the GTK window and the web view add the theme's colours and, if asked, a foreign
 * page to the same stream. Everything runs from GLib's main loop, and each writer flushes at once
 * so that a reader on a pipe need not wait. The scripts start with a document, so probe_content
 * has to run before the page is loaded.
 */
#include "test_probe.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "glib_ptr.h"
#include "json_string.h"

namespace hollowgate {
namespace {

// The scripts spell this name out themselves as messageHandlers.testProbe, so it has to change
// there too, or their posts find no handler.
constexpr const char* kChannel = "testProbe";

// Lines are the leaves three levels below the output area (groups, blocks,
// lines). A picture line is reported with how it is drawn: the rows it takes
// and its right edge against the window's width. The console faces are
// reported once, after the page has loaded.
constexpr const char* kProbeScript = R"((() => {
  const post = (message) => window.webkit.messageHandlers.testProbe.postMessage(message);
  const report = (line) => {
    if (!line.classList.contains("picture")) return post(line.textContent);
    const range = document.createRange();
    range.selectNodeContents(line);
    const rows = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;
    const right = range.getBoundingClientRect().right;
    post({ picture: line.textContent, rows, right, width: window.innerWidth });
  };
  const watch = () => {
    const terminal = document.getElementById("terminal");
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of change.addedNodes) {
          if (node.parentNode?.parentNode?.parentNode === terminal) report(node);
        }
      }
    }).observe(terminal, { childList: true, subtree: true });
  };
  // Once loaded: each console face's state after asking for it, and how wide
  // the console face draws a narrow, a wide and a full-width character.
  const reportFaces = async () => {
    const faces = [...document.fonts];
    await Promise.allSettled(faces.map((face) => face.load()));
    const context = document.createElement("canvas").getContext("2d");
    context.font = '20px "clacon"';
    post({
      faces: Object.fromEntries(faces.map((face) => [face.family.replaceAll('"', ""), face.status])),
      cells: ["i", "W", "\u3000"].map((text) => context.measureText(text).width),
    });
  };
  const reportViewport = () => post({ viewport: [window.innerWidth, window.innerHeight] });
  // Typing as a player does: the line in the field, then Enter.
  window.hollowgateProbeType = (line) => {
    const input = document.getElementById("inputLine");
    input.value = line;
    input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
  };
  // When no paced answer is left printing (its continuation, such as the
  // banner's focusing of the input line, has run), and whether the input line
  // has the focus then: {"answered": {"focused": …}}. A line that prints
  // nothing paced has been answered once its Enter has been handled.
  const watchAnswers = () => {
    const { slowPrint } = window;
    if (typeof slowPrint !== "function") return post({ probeError: "the page has no slowPrint" });
    const input = document.getElementById("inputLine");
    let printing = 0;
    // After the lines just printed have been reported (the observer's turn comes first).
    const answered = () =>
      queueMicrotask(() => printing === 0 && post({ answered: { focused: document.activeElement === input } }));
    window.slowPrint = (text, callback, delay) => {
      printing += 1;
      slowPrint(text, () => {
        callback?.();
        printing -= 1;
        if (printing === 0) answered();
      }, delay);
    };
    document.addEventListener("keydown", (event) => {
      if (event.key === "Enter" && printing === 0) answered();
    });
  };
  document.addEventListener("DOMContentLoaded", watch);
  document.addEventListener("DOMContentLoaded", watchAnswers);
  window.addEventListener("load", reportFaces);
  window.addEventListener("load", reportViewport);
  window.addEventListener("resize", reportViewport);
})();
)";

// With HOLLOWGATE_PROBE_REACH set to an address, the page tries once loaded
// to reach it every way a page can (fetch, XMLHttpRequest, WebSocket, an
// image, a form post) and reports how each ended: {"reach": {...}}.
constexpr const char* kReachScript = R"(((address) => window.addEventListener("load", async () => {
  const post = (message) => window.webkit.messageHandlers.testProbe.postMessage(message);
  const settle = (promise) =>
    Promise.race([promise.then(() => "reached", (error) => `refused: ${error.name}`),
                  new Promise((resolve) => setTimeout(() => resolve("no answer"), 2000))]);
  const attempts = {
    fetch: () => fetch(address),
    xhr: () => new Promise((resolve, reject) => {
      const request = new XMLHttpRequest();
      request.onload = resolve;
      request.onerror = () => reject(new TypeError("network error"));
      request.open("GET", address);
      request.send();
    }),
    webSocket: () => new Promise((resolve, reject) => {
      const socket = new WebSocket(address.replace(/^http/, "ws"));
      socket.onopen = resolve;
      socket.onerror = () => reject(new TypeError("socket error"));
    }),
    image: () => new Promise((resolve, reject) => {
      const image = new Image();
      image.onload = resolve;
      image.onerror = () => reject(new TypeError("image error"));
      image.src = address;
    }),
    form: () => new Promise((resolve) => {
      const form = document.createElement("form");
      form.method = "post";
      form.action = address;
      form.target = "_self";
      document.body.append(form);
      form.submit();
      form.remove();
      resolve();
    }),
  };
  const results = {};
  for (const [name, attempt] of Object.entries(attempts)) {
    try {
      results[name] = await settle(attempt());
    } catch (error) {
      results[name] = `refused: ${error.name}`;
    }
  }
  post({ reach: results });
}))
)";

// With HOLLOWGATE_PROBE_LEAVE set to an address, the page tries once loaded
// to leave for it: a new window, a link that opens one, a link and an
// assignment to its location; a second later, if it is still there, it
// reports {"leave": {"opened": whether window.open gave a window, "location": …}}.
constexpr const char* kLeaveScript = R"(((address) => window.addEventListener("load", () => {
  const post = (message) => window.webkit.messageHandlers.testProbe.postMessage(message);
  const opened = window.open(address);
  for (const target of ["_blank", "_self"]) {
    const link = document.createElement("a");
    link.href = address;
    link.target = target;
    document.body.append(link);
    link.click();
    link.remove();
  }
  location.href = address;
  setTimeout(() => post({ leave: { opened: opened !== null, location: location.href } }), 1000);
}))
)";

// A page from elsewhere, let in past the host's guard, asks the host to tell
// screen readers "elsewhere speaks" and to end the program, and reports the
// answer: {"foreignBridge": …}.
constexpr const char* kForeignAddress = "http://elsewhere.test/";
// Posts through the same channel as the game's page, because the handler belongs to the view's
// content manager and not to one page. Both outcomes of the promise are posted, so a refusal shows
// up as a line of its own and not as silence.
constexpr const char* kForeignPage = R"(<!DOCTYPE html>
<title>elsewhere</title>
<script>
  const post = (message) => window.webkit.messageHandlers.testProbe.postMessage(message);
  window.hostBridge.announce("elsewhere speaks");
  window.hostBridge.invoke("exit_app").then(
    () => post({ foreignBridge: "answered" }),
    (error) => post({ foreignBridge: `refused: ${error.message}` }));
</script>
)";

// Injection at document start puts the listeners in place before the page's own scripts run. The
// two null lists set no limit by address, so a script runs again in each page the view's top frame
// loads, the foreign one included.
void add_script(WebKitUserContentManager* content, const std::string& source) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    // The manager holds its own reference; this gives up the one from the constructor.
    webkit_user_script_unref(script);
}

// Returning TRUE ends the signal's emission, so handlers connected later, the host's guard among
// them, are not asked about this address. FALSE passes the decision on to them untouched.
gboolean let_foreign_page_in(WebKitWebView*, WebKitPolicyDecision* decision,
                             WebKitPolicyDecisionType type, gpointer) {
    // A response decision is of another type, for which the cast below would not hold.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitURIRequest* request = webkit_navigation_action_get_request(
        webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
    // Compares the text, and exactly: the same host with a path after the slash does not match and
    // is left to the guard.
    if (std::string_view(webkit_uri_request_get_uri(request)) != kForeignAddress) return FALSE;
    webkit_policy_decision_use(decision);
    return TRUE;
}

// The signal also comes when a load starts and is committed; waiting for its finish lets the
// game's page load completely first.
void load_foreign_page_once(WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    // Disconnected before the next load begins, because that load finishes too and would start
    // another one, without end. The null has to match the user data given when connecting, or
    // nothing is disconnected.
    g_signal_handlers_disconnect_by_func(
        web_view, reinterpret_cast<gpointer>(load_foreign_page_once), nullptr);
    // The markup is handed over directly with the address as its base, so no server has to answer
    // there; the page still counts as coming from elsewhere.
    webkit_web_view_load_html(web_view, kForeignPage, kForeignAddress);
}

// Lets unique_ptr release a colour with GDK's own function, as plain delete would not match how it
// was allocated.
struct GdkRgbaFree {
    void operator()(GdkRGBA* color) const { gdk_rgba_free(color); }
};

// A colour of the style as CSS text in JSON ("rgb(0,0,0)").
std::string style_color(GtkStyleContext* style, const char* property) {
    // The getter allocates a copy of the colour and stores it here, for the caller to free. It is
    // asked for the widget's current state, since a theme may colour a window in the background
    // differently.
    GdkRGBA* value = nullptr;
    gtk_style_context_get(style, gtk_style_context_get_state(style), property, &value, nullptr);
    const std::unique_ptr<GdkRGBA, GdkRgbaFree> owned(value);
    const GCharPtr text(gdk_rgba_to_string(value));
    return json_string(text.get());
}

// Called directly and also as the handler of "style-updated", whose trailing user data it does not
// take. The strings made by style_color live until the whole printf call has ended, so their c_str
// pointers hold.
void report_window_style(GtkWidget* window) {
    GtkStyleContext* style = gtk_widget_get_style_context(window);
    std::printf("{\"windowStyle\":{\"background\":%s,\"color\":%s}}\n",
                style_color(style, GTK_STYLE_PROPERTY_BACKGROUND_COLOR).c_str(),
                style_color(style, GTK_STYLE_PROPERTY_COLOR).c_str());
    std::fflush(stdout);
}

// Holds what has been read but not yet ended by a newline, since one read may stop in the middle
// of a line. The view is a plain pointer without a reference.
struct LineReader {
    WebKitWebView* web_view;
    std::string pending;
};

// Reads once for each wake-up, so it does not block the main loop waiting for more. If "loo"
// arrives and then "k\nnor", the first call types nothing, the second types "look" and keeps "nor"
// for later. Several lines in one read are typed in their order.
gboolean on_standard_input(gint fd, GIOCondition, gpointer data) {
    auto* reader = static_cast<LineReader*>(data);
    char buffer[4096];
    const ssize_t read_bytes = read(fd, buffer, sizeof buffer);
    // Zero is the end of the input and a negative count a failure. The source is removed because a
    // descriptor at its end goes on polling as ready and would call this again and again.
    if (read_bytes <= 0) return G_SOURCE_REMOVE;
    reader->pending.append(buffer, static_cast<std::size_t>(read_bytes));
    for (std::size_t end; (end = reader->pending.find('\n')) != std::string::npos;) {
        // Quoting the line as JSON keeps quotes and backslashes in it part of the argument: look
        // becomes window.hollowgateProbeType("look").
        const std::string script =
            "window.hollowgateProbeType(" + json_string(reader->pending.substr(0, end)) + ")";
        reader->pending.erase(0, end + 1);
        // The script is null-terminated, hence -1. No callback is given, so the result is dropped;
        // what the line led to comes back through the probe's messages.
        webkit_web_view_evaluate_javascript(reader->web_view, script.c_str(), -1, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
    return G_SOURCE_CONTINUE;
}

// An indent of 0 keeps the JSON on a single line, and newlines inside strings are escaped, so one
// message is one line for the reader. A value with no JSON form, such as undefined, gives no text
// and is written as null.
void on_probe_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    GCharPtr json(jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0));
    std::printf("%s\n", json ? json.get() : "null");
    std::fflush(stdout);
}

// The reader is static because the callback uses it long after this returns. It is set up on the
// first call only, so a later call would still type into the first view.
void type_lines_from_standard_input(WebKitWebView* web_view) {
    // Lives as long as the program.
    static LineReader reader{web_view, {}};
    g_unix_fd_add(STDIN_FILENO, G_IO_IN, on_standard_input, &reader);
}

// The signal tells of changes only, so the colours in force at the start are reported here first.
void watch_window_style(GtkWidget* window) {
    report_window_style(window);
    g_signal_connect(window, "style-updated", G_CALLBACK(report_window_style), nullptr);
}

// Only the variable's presence counts; even an empty value asks for the page. Both handlers are
// needed: one starts the load, the other gets it past the guard.
void open_foreign_page_if_asked(WebKitWebView* web_view) {
    if (!g_getenv("HOLLOWGATE_PROBE_FOREIGN_PAGE")) return;
    g_signal_connect(web_view, "decide-policy", G_CALLBACK(let_foreign_page_in), nullptr);
    g_signal_connect(web_view, "load-changed", G_CALLBACK(load_foreign_page_once), nullptr);
}

}  // namespace

void probe_content(WebKitUserContentManager* content) {
    webkit_user_content_manager_register_script_message_handler(content, kChannel);
    // The part after the colons is the signal's detail, which limits the handler to messages on
    // this channel.
    g_signal_connect(content, (std::string("script-message-received::") + kChannel).c_str(),
                     G_CALLBACK(on_probe_message), nullptr);
    add_script(content, kProbeScript);
    // The script's text is a function in parentheses; the quoted address in a second pair calls
    // it, giving the form (function)("address");
    if (const char* address = g_getenv("HOLLOWGATE_PROBE_REACH")) {
        add_script(content, std::string(kReachScript) + "(" + json_string(address) + ");");
    }
    if (const char* address = g_getenv("HOLLOWGATE_PROBE_LEAVE")) {
        add_script(content, std::string(kLeaveScript) + "(" + json_string(address) + ");");
    }
}

void probe_window(GtkWidget* window, WebKitWebView* web_view) {
    watch_window_style(window);
    type_lines_from_standard_input(web_view);
    open_foreign_page_if_asked(web_view);
}

// A missing token is a bare null while an empty one is a quoted empty string, so the two stay
// apart.
void probe_presented(const gchar* token) {
    std::printf("{\"presented\":%s}\n", token ? json_string(token).c_str() : "null");
    std::fflush(stdout);
}

// A dialog not yet realized has no GDK window and is reported as 0. The X11 check has to come
// before the XID is taken, as a Wayland window has none. The id is printed in decimal, a form
// damage_report accepts as its argument.
void probe_failure_dialog(GtkWidget* dialog, std::string_view line) {
    GdkWindow* window = gtk_widget_get_window(dialog);
    const unsigned long id = window && GDK_IS_X11_WINDOW(window) ? GDK_WINDOW_XID(window) : 0;
    std::printf("{\"dialog\":{\"line\":%s,\"window\":%lu}}\n", json_string(line).c_str(), id);
    std::fflush(stdout);
}

}  // namespace hollowgate
