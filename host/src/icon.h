#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace hollowgate {

inline constexpr int kIconSize = 64;

// Decodes the embedded PNG into 64 × 64 RGBA pixels, rows packed.
// Throws std::runtime_error when it is not such a picture.
std::vector<std::uint8_t> decode_icon(std::span<const std::uint8_t> png);

}  // namespace hollowgate
