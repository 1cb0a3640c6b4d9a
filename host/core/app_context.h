#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

inline constexpr int kIconSize = 64;

// Everything the shell needs to open the game, fixed at build time.
struct AppContext {
    WindowDescription window;
    PageStore pages;
    std::span<const std::uint8_t> icon_rgba;  // 64 × 64, rows packed
    std::string bridge_script;                // injected before the page's own scripts
};

// Throws std::runtime_error when an embedded resource is unusable.
AppContext build_app_context(std::string bridge_script);

}  // namespace hollowgate
