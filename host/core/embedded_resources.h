#pragma once

#include <cstdint>
#include <span>

// Files compiled into the executable by the embed_resources build step.
namespace hollowgate::embedded {

std::span<const std::uint8_t> compressed_page();
// The window icon: 64 × 64 RGBA, rows packed.
std::span<const std::uint8_t> icon_rgba();

}  // namespace hollowgate::embedded
