/*
 * Extracts and decodes the path of a page request. The two functions don't call each other:
 * path_of_url leaves escapes in place, and decode_request_path resolves them in a single pass.
 */
#include "request_path.h"

#include <optional>

namespace hollowgate {
namespace {

std::optional<int> hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

}  // namespace

std::string decode_request_path(std::string_view path) {
    if (path.ends_with('/')) path.remove_suffix(1);
    std::string decoded;
    decoded.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Both digits must lie inside the path: in "/%4", i is 1 and 1 + 2 is not below 3, so the
        // "%" is copied as it is.
        if (path[i] == '%' && i + 2 < path.size()) {
            const auto high = hex_value(path[i + 1]);
            const auto low = hex_value(path[i + 2]);
            if (high && low) {
                decoded.push_back(static_cast<char>(*high * 16 + *low));
                // With the loop's own step this passes all three characters, and decoded output is
                // not scanned again: "%2541" gives "%41".
                i += 2;
                continue;
            }
        }
        decoded.push_back(path[i]);
    }
    return decoded;
}

std::string path_of_url(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    std::string_view rest = scheme_end == std::string_view::npos ? url : url.substr(scheme_end + 3);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t path_start = rest.find('/');
    if (path_start == std::string_view::npos) return "/";
    return std::string(rest.substr(path_start));
}

}  // namespace hollowgate
