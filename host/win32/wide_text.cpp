/*
 * Converts between UTF-16 and UTF-8 with two Windows calls each way: one measures, the next fills
 * a string of that size.
 */
#include "wide_text.h"

#include <windows.h>

namespace hollowgate {
namespace {

std::optional<std::string> convert_to_utf8(std::wstring_view text, DWORD flags) {
    // The API reports a zero length as an error, which would turn empty text into nullopt.
    if (text.empty()) return std::string();
    const int length = static_cast<int>(text.size());
    // The length is explicit, so no terminator is counted: a lone U+00E9 gives 2.
    const int size =
        WideCharToMultiByte(CP_UTF8, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, flags, text.data(), length, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

std::string to_utf8(std::wstring_view text) {
    return convert_to_utf8(text, 0).value_or(std::string());
}

std::optional<std::string> to_utf8_strictly(std::wstring_view text) {
    // The flag makes the measuring call return 0 on an unpaired surrogate, hence nullopt.
    return convert_to_utf8(text, WC_ERR_INVALID_CHARS);
}

std::wstring to_utf16(std::string_view text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), size);
    return out;
}

}  // namespace hollowgate
