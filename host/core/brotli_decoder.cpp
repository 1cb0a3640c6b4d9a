/*
 * Unpacks a Brotli stream held wholly in memory, passing the output through a fixed 16 KiB buffer
 * into a growing string. Only a stream that ends exactly where the input ends yields a result.
 */
#include "brotli_decoder.h"

#include <brotli/decode.h>

#include <memory>

namespace hollowgate {
namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> compressed) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;

    std::string output;
    std::size_t available_in = compressed.size();
    const std::uint8_t* next_in = compressed.data();
    std::uint8_t chunk[16384];
    for (;;) {
        // The buffer is reused from its start each round, while available_in and next_in keep
        // their place in the input.
        std::size_t available_out = sizeof chunk;
        std::uint8_t* next_out = chunk;
        const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                          &available_out, &next_out, nullptr);
        // Done before looking at the result, because the call that reports success can also have
        // produced the last bytes.
        output.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes after the end of the stream mean the entry is not what was stored.
                if (available_in != 0) return std::nullopt;
                return output;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            // The first call was already given all the input, so a wish for more means the stream
            // is cut short; empty input ends here too.
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
    }
}

}  // namespace hollowgate
