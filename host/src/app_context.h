#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "identity.h"
#include "page_store.h"

namespace hollowgate {

struct WindowDescription {
    std::string_view label;
    std::string_view title;
    int width;
    int height;
};

inline constexpr WindowDescription kMainWindow{
    .label = "main", .title = kProductName, .width = 800, .height = 600};

// Scheme and host never change: the page's saved record belongs to this origin.
inline constexpr std::string_view kPageScheme = "hollowgatedos";
inline constexpr std::string_view kPageOrigin = "hollowgatedos://app";
inline constexpr std::string_view kStartPage = "hollowgatedos://app/index.html";
inline constexpr std::string_view kBridgeChannel = "hostBridge";

// Everything the shell needs to open the game, fixed at build time.
struct AppContext {
    WindowDescription window;
    PageStore pages;
    std::vector<std::uint8_t> icon_rgba;  // 64 × 64, rows packed
    std::string bridge_script;            // injected before the page's own scripts
};

// Throws when an embedded resource is unusable.
AppContext build_app_context();

}  // namespace hollowgate
