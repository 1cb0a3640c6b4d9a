#pragma once

#include <optional>
#include <string>
#include <string_view>

// Windows speaks UTF-16; the core speaks UTF-8.
namespace hollowgate {

// Unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view text);
// nullopt when the text holds an unpaired surrogate.
std::optional<std::string> to_utf8_strictly(std::wstring_view text);
// Invalid UTF-8 becomes U+FFFD.
std::wstring to_utf16(std::string_view text);

}  // namespace hollowgate
