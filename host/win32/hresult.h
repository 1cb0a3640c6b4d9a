#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace hollowgate {

// "what (0x80004005)": a failed call as the one line a player reads.
std::string describe(std::string_view what, HRESULT result);

}  // namespace hollowgate
