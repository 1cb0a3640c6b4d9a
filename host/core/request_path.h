#pragma once

#include <string>
#include <string_view>

namespace hollowgate {

// Turns the path of a page request into a page-store path: one trailing "/"
// removed, then percent-escapes decoded. A "%" not followed by two hex digits
// stays as it is.
std::string decode_request_path(std::string_view path);

// The path of an absolute URL ("http://host/a/b?q#f" gives "/a/b"), still
// percent-encoded; "/" when the URL has none.
std::string path_of_url(std::string_view url);

}  // namespace hollowgate
