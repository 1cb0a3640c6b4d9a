/*
 * Finds the page for a request by trying candidate paths in turn and unpacking the first match
 * that decompresses. Since "index.html" is the last candidate, an unknown path gets that page as
 * long as it is stored intact.
 */
#include "page_store.h"

#include "brotli_decoder.h"
#include "request_path.h"

namespace hollowgate {

PageStore::PageStore(std::vector<Entry> entries) : entries_(std::move(entries)) {}

std::optional<std::string> PageStore::lookup(std::string_view request_path) const {
    const std::string path = decode_request_path(request_path);
    for (const std::string& candidate :
         {path, path + ".html", path + "/index.html", std::string("index.html")}) {
        if (auto page = find(candidate)) return page;
    }
    return std::nullopt;
}

std::optional<std::string> PageStore::find(std::string_view path) const {
    // Keys carry a leading "/"; a candidate without one names the same entry.
    const bool rooted = path.starts_with('/');
    for (const Entry& entry : entries_) {
        const std::string_view key = entry.path;
        // "index.html" matches the key "/index.html". Keys must not be empty, or substr(1) would
        // throw.
        if (rooted ? key == path : key.substr(1) == path) {
            return brotli_decompress(entry.compressed);
        }
    }
    return std::nullopt;
}

}  // namespace hollowgate
