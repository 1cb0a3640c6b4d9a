// The decoder must survive any bytes, and unpack what the encoder packed.
#include <brotli/encode.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "brotli_decoder.h"

// Uses each input twice: as a compressed stream, where any result will do short of a crash, and as
// plain data that must survive packing and unpacking.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    (void)hollowgate::brotli_decompress(input);

    std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(size));
    std::size_t packed_size = packed.size();
    if (!BrotliEncoderCompress(1, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, size, data,
                               &packed_size, packed.data())) {
        std::abort();
    }
    packed.resize(packed_size);
    const auto unpacked = hollowgate::brotli_decompress(packed);
    // Views with explicit lengths compare every byte, NULs included. An empty input must come back
    // as an empty string, not as a failure.
    if (!unpacked || std::string_view(*unpacked) != std::string_view(reinterpret_cast<const char*>(data), size)) {
        std::abort();
    }
    return 0;
}
