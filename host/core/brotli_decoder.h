#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace hollowgate {

// Decompresses a complete Brotli stream; nullopt when it is damaged or cut short.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> compressed);

}  // namespace hollowgate
