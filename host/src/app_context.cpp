#include "app_context.h"

#include "embedded_resources.h"
#include "icon.h"

namespace hollowgate {
namespace {

// Gives the page window.hostBridge.invoke(name): a Promise that the host
// rejects with "Command <name> not found" for every name but exit_app.
constexpr std::string_view kBridgeScript = R"js((() => {
  const channel = window.webkit.messageHandlers.hostBridge;
  Object.defineProperty(window, "hostBridge", {
    value: Object.freeze({ invoke: (name) => channel.postMessage(String(name)) }),
  });
})();)js";

}  // namespace

AppContext build_app_context() {
    return AppContext{
        .window = kMainWindow,
        .pages = PageStore({{.path = "/index.html", .compressed = embedded::compressed_page()}}),
        .icon_rgba = decode_icon(embedded::icon_png()),
        .bridge_script = std::string(kBridgeScript),
    };
}

}  // namespace hollowgate
