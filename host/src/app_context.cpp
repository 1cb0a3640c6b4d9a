#include "app_context.h"

#include "embedded_resources.h"
#include "icon.h"

namespace hollowgate {
namespace {

// Gives the page window.hostBridge.invoke(name): a Promise that the host
// rejects with "Command <name> not found" for every name but exit_app.
std::string bridge_script() {
    return "(() => {\n"
           "  const channel = window.webkit.messageHandlers." +
           std::string(kBridgeChannel) +
           ";\n"
           "  Object.defineProperty(window, \"hostBridge\", {\n"
           "    value: Object.freeze({ invoke: (name) => channel.postMessage(String(name)) }),\n"
           "  });\n"
           "})();\n";
}

}  // namespace

AppContext build_app_context() {
    return AppContext{
        .window = kMainWindow,
        .pages = PageStore({{.path = "/index.html", .compressed = embedded::compressed_page()}}),
        .icon_rgba = decode_icon(embedded::icon_png()),
        .bridge_script = bridge_script(),
    };
}

}  // namespace hollowgate
