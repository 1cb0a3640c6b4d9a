#include "bridge_message.h"

#include <algorithm>

namespace hollowgate {
namespace {

// The script counts calls from 1; more digits than that never come from it.
constexpr std::size_t kMaxIdDigits = 15;

}  // namespace

std::optional<BridgeCall> parse_bridge_call(std::string_view message) {
    const std::size_t colon = message.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > kMaxIdDigits) return std::nullopt;
    const std::string_view id = message.substr(0, colon);
    if (!std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return BridgeCall{.id = std::string(id), .name = std::string(message.substr(colon + 1))};
}

std::string bridge_rejection(std::string_view id, std::string_view text) {
    return std::string(id) + ":" + std::string(text);
}

}  // namespace hollowgate
