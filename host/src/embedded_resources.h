#pragma once

#include <cstdint>
#include <span>

// Files compiled into the executable by the embed_resources build step.
namespace hollowgate::embedded {

std::span<const std::uint8_t> compressed_page();
std::span<const std::uint8_t> icon_png();

}  // namespace hollowgate::embedded
