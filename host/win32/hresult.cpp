/*
 * Puts a description and its HRESULT on one line, the code as eight hexadecimal digits.
 */
#include "hresult.h"

#include <cstdio>

namespace hollowgate {

std::string describe(std::string_view what, HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return std::string(what) + " (" + code + ")";
}

}  // namespace hollowgate
