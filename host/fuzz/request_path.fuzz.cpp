// Request paths come from the web view: any bytes must decode and find a page.
#include <brotli/encode.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "page_store.h"
#include "request_path.h"

namespace {

// The variable size carries the buffer's room in and the compressed length out.
std::vector<std::uint8_t> compress(std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                          text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                          out.data());
    out.resize(size);
    return out;
}

// The pages stand before kStore because objects in one source file are initialized in order. All
// three are built once and serve every input.
const std::vector<std::uint8_t> kGame = compress("the game");
const std::vector<std::uint8_t> kAbout = compress("about");
const hollowgate::PageStore kStore({{.path = "/index.html", .compressed = kGame},
                                    {.path = "/about", .compressed = kAbout}});

}  // namespace

// Checks decoding against rules that hold for any input, then looks up the raw path, as lookup
// does its own decoding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    const std::string decoded = hollowgate::decode_request_path(path);
    // An escape turns three bytes into one and nothing adds bytes, so the result cannot grow.
    if (decoded.size() > path.size()) std::abort();
    // Without a "%" the slash rule is all that applies, so the exact result is known: "/a/" must
    // give "/a". A path that ends in "/" has at least one byte, so size - 1 cannot wrap.
    if (path.find('%') == std::string_view::npos) {
        const std::string_view expected = path.ends_with('/') ? path.substr(0, size - 1) : path;
        if (decoded != expected) std::abort();
    }
    // Every address under the origin shows a page.
    if (!kStore.lookup(path)) std::abort();
    return 0;
}
