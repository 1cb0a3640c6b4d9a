#pragma once

#include <string>
#include <string_view>

namespace hollowgate {

// UTF-8 text as a JSON string literal, quotes included: the test builds'
// reports are one JSON value a line.
std::string json_string(std::string_view text);

}  // namespace hollowgate
