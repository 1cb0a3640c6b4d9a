#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hollowgate {

// The pages compiled into the executable, kept Brotli-compressed and unpacked
// on every request.
class PageStore {
  public:
    struct Entry {
        std::string path;  // with the leading "/"
        std::span<const std::uint8_t> compressed;
    };

    explicit PageStore(std::vector<Entry> entries);

    // Answers a request path (as the web view sends it) with a page: the path,
    // then path + ".html", path + "/index.html", then "index.html". An entry
    // that fails to decompress counts as absent.
    std::optional<std::string> lookup(std::string_view request_path) const;

  private:
    std::optional<std::string> find(std::string_view path) const;

    std::vector<Entry> entries_;
};

}  // namespace hollowgate
