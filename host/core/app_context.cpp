/*
 * Gathers the embedded icon and page, the fixed window description and the caller's bridge script
 * into one context.
 */
#include "app_context.h"

#include <stdexcept>

#include "embedded_resources.h"

namespace hollowgate {

AppContext build_app_context(std::string bridge_script) {
    const std::span<const std::uint8_t> icon = embedded::icon_rgba();
    // 64 * 64 * 4 = 16384 bytes; the context carries only a view of them.
    if (icon.size() != kIconSize * kIconSize * 4) {
        throw std::runtime_error("the icon is not 64 x 64 RGBA pixels");
    }
    return AppContext{
        .window = kMainWindow,
        .pages = PageStore({{.path = "/index.html", .compressed = embedded::compressed_page()}}),
        .icon_rgba = icon,
        .bridge_script = std::move(bridge_script),
    };
}

}  // namespace hollowgate
