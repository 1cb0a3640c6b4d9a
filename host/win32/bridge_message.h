#pragma once

#include <optional>
#include <string>
#include <string_view>

// The page's calls through window.chrome.webview and the host's answers:
// "<id>:<command name>" one way, "<id>:<rejection text>" the other.
namespace hollowgate {

struct BridgeCall {
    std::string id;
    std::string name;
};

// nullopt for anything the bridge script does not send.
std::optional<BridgeCall> parse_bridge_call(std::string_view message);

std::string bridge_rejection(std::string_view id, std::string_view text);

}  // namespace hollowgate
