/*
 * Puts a script into the page that watches the terminal element and posts the text of nodes added
 * three levels below it to a WebKit message handler. The handler prints each message as JSON on
 * standard output. Installation has to come before the page loads, because the script goes in at
 * document start.
 */
#include "test_probe.h"

#include <cstdio>

#include "glib_ptr.h"

namespace hollowgate {
namespace {

// The script spells this name out in messageHandlers.testProbe, so both must change together.
constexpr const char* kChannel = "testProbe";

// Lines are the leaves three levels below the output area (groups, blocks, lines).
constexpr const char* kProbeScript = R"((() => {
  const report = (text) => window.webkit.messageHandlers.testProbe.postMessage(text);
  const watch = () => {
    const terminal = document.getElementById("terminal");
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of change.addedNodes) {
          if (node.parentNode?.parentNode?.parentNode === terminal) report(node.textContent);
        }
      }
    }).observe(terminal, { childList: true, subtree: true });
  };
  document.addEventListener("DOMContentLoaded", watch);
})();
)";

void on_probe_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    // Indent 0 and JSON's escaping of line breaks keep one message on one output line.
    GCharPtr json(jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0));
    std::printf("%s\n", json ? json.get() : "null");
    // Piped output is buffered in blocks; without the flush a waiting reader would not see the
    // line yet.
    std::fflush(stdout);
}

}  // namespace

void install_test_probe(WebKitUserContentManager* content) {
    webkit_user_content_manager_register_script_message_handler(content, kChannel);
    // The part after the double colon limits the handler to messages of this channel.
    g_signal_connect(content, (std::string("script-message-received::") + kChannel).c_str(),
                     G_CALLBACK(on_probe_message), nullptr);
    WebKitUserScript* script =
        webkit_user_script_new(kProbeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

}  // namespace hollowgate
