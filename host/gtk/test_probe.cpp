#include "test_probe.h"

#include <cstdio>

#include "glib_ptr.h"

namespace hollowgate {
namespace {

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
  document.addEventListener("DOMContentLoaded", watch);
  window.addEventListener("load", reportFaces);
})();
)";

void on_probe_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    GCharPtr json(jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0));
    std::printf("%s\n", json ? json.get() : "null");
    std::fflush(stdout);
}

}  // namespace

void install_test_probe(WebKitUserContentManager* content) {
    webkit_user_content_manager_register_script_message_handler(content, kChannel);
    g_signal_connect(content, (std::string("script-message-received::") + kChannel).c_str(),
                     G_CALLBACK(on_probe_message), nullptr);
    WebKitUserScript* script =
        webkit_user_script_new(kProbeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

}  // namespace hollowgate
