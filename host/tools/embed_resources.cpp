// Writes a C++ source that holds the page, Brotli-compressed, and the icon's
// pixels; with a fourth argument also the Windows icon file of the same picture.
// Usage: embed_resources <output.cpp> <page.html> <icon.png> [<output.ico>]
#include <brotli/encode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// icon_pixels refuses any other size. icon_file depends on it too: the size fields hold one byte,
// and the row lengths need no padding only at this width.
constexpr int kIconSize = 64;
using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const char* path) {
    // Binary mode keeps Windows from translating line ends, which would damage the PNG and change
    // the page.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const char* path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open ignores the write and stays failed, so this check covers the
    // open as well.
    if (!out) throw std::runtime_error(std::string("cannot write ") + path);
}

Bytes compress(const Bytes& data) {
    // Room for the worst case, so a single call is enough even when the data does not shrink.
    Bytes out(BrotliEncoderMaxCompressedSize(data.size()));
    // Goes in as the room available and comes back as the number of bytes written, to which the
    // buffer is then cut.
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                               data.size(), data.data(), &size, out.data())) {
        throw std::runtime_error("Brotli compression failed");
    }
    out.resize(size);
    return out;
}

// 64 × 64 RGBA, rows packed top to bottom.
Bytes icon_pixels(const char* path) {
    GError* error = nullptr;
    std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> pixbuf(
        gdk_pixbuf_new_from_file(path, &error), g_object_unref);
    if (!pixbuf) {
        // The message belongs to the error, so it is copied before g_clear_error frees it.
        const std::string why = error ? error->message : "unreadable";
        g_clear_error(&error);
        throw std::runtime_error(std::string(path) + ": " + why);
    }
    GdkPixbuf* picture = pixbuf.get();
    // The copy below takes four bytes a pixel for granted; a picture without alpha would have
    // three and be read wrongly.
    if (gdk_pixbuf_get_width(picture) != kIconSize || gdk_pixbuf_get_height(picture) != kIconSize ||
        gdk_pixbuf_get_bits_per_sample(picture) != 8 || !gdk_pixbuf_get_has_alpha(picture)) {
        throw std::runtime_error(std::string(path) + ": not a 64 x 64 RGBA picture");
    }
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const guint8* pixels = gdk_pixbuf_read_pixels(picture);
    Bytes rgba;
    for (int row = 0; row < kIconSize; ++row) {
        // The stride may be longer than the 256 bytes of pixels in a row. Stepping by it but
        // copying only the pixels drops the padding and gives 64 * 256 = 16384 bytes.
        const guint8* line = pixels + row * stride;
        rgba.insert(rgba.end(), line, line + kIconSize * 4);
    }
    return rgba;
}

// Low byte first, as icon files want it on whatever machine the build runs: 24 becomes 18 00 in
// hexadecimal.
void put16(Bytes& out, std::uint16_t value) {
    out.push_back(value & 0xFF);
    out.push_back(value >> 8);
}

// Low half first, so 12840 (0x3228) becomes 28 32 00 00.
void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// One 64 × 64 image at 24 bits per pixel: a bottom-up BGR bitmap followed by
// the 1-bit mask of the transparent pixels.
Bytes icon_file(const Bytes& rgba) {
    constexpr std::uint32_t kHeaderSize = 40;
    constexpr std::uint32_t kColourRow = kIconSize * 3;  // already a multiple of 4
    constexpr std::uint32_t kMaskRow = 8;                // 64 bits, a multiple of 4 bytes
    // 40 + 192 * 64 + 8 * 64 = 12840 bytes, without the 22 bytes of directory in front.
    constexpr std::uint32_t kImageSize =
        kHeaderSize + kColourRow * kIconSize + kMaskRow * kIconSize;
    Bytes out;
    put16(out, 0);
    put16(out, 1);  // an icon
    put16(out, 1);  // one image
    out.push_back(kIconSize);
    out.push_back(kIconSize);
    out.push_back(0);  // no palette
    out.push_back(0);
    put16(out, 1);   // planes
    put16(out, 24);  // bits per pixel
    put32(out, kImageSize);
    // Counted from the start of the file: a 6-byte header and one 16-byte entry put the image at
    // byte 22.
    put32(out, 6 + 16);  // the image follows this one directory entry

    put32(out, kHeaderSize);
    put32(out, kIconSize);
    // 128 here, although the directory entry above gives the picture's real height of 64.
    put32(out, kIconSize * 2);  // colour bitmap and mask, stacked
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);  // uncompressed
    put32(out, kImageSize - kHeaderSize);
    // Four zero fields bring the header from 24 bytes to the 40 it declares.
    for (int unused = 0; unused < 4; ++unused) put32(out, 0);

    // The mask has one bit a pixel, so partial transparency is lost: alpha 127 counts as
    // transparent, 128 as fully opaque. Both passes below use this test, which keeps colour and
    // mask in agreement.
    auto opaque = [&rgba](int row, int column) {
        return rgba[(row * kIconSize + column) * 4 + 3] >= 128;
    };
    for (int row = kIconSize - 1; row >= 0; --row) {
        for (int column = 0; column < kIconSize; ++column) {
            const std::uint8_t* pixel = &rgba[(row * kIconSize + column) * 4];
            const bool shown = opaque(row, column);
            // Red and blue change places, RGBA to BGR. Transparent pixels must be black, because
            // Windows combines the colour with the screen by XOR where the mask is set, and any
            // other value would show.
            out.push_back(shown ? pixel[2] : 0);
            out.push_back(shown ? pixel[1] : 0);
            out.push_back(shown ? pixel[0] : 0);
        }
    }
    for (int row = kIconSize - 1; row >= 0; --row) {
        for (int byte = 0; byte < 8; ++byte) {
            std::uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                // A set bit means transparent, and the leftmost pixel takes the highest bit:
                // column 9 is bit 0x40 of byte 1.
                if (!opaque(row, byte * 8 + bit)) bits |= 0x80 >> bit;
            }
            out.push_back(bits);
        }
    }
    return out;
}

void write_array(std::ostream& out, const char* name, const Bytes& bytes) {
    out << "const std::uint8_t " << name << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast the stream would print each byte as a character instead of a number. A
        // new line starts every 16 values.
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[i]) << ',';
    }
    out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: embed_resources <output.cpp> <page.html> <icon.png> [<output.ico>]\n";
        return 2;
    }
    try {
        // Both inputs are read and converted before the output is opened, so a bad page or icon
        // leaves an earlier output file as it was.
        const Bytes page = compress(read_file(argv[2]));
        const Bytes icon = icon_pixels(argv[3]);
        std::ofstream out(argv[1], std::ios::binary);
        out << "// Generated by embed_resources at build time.\n"
               "#include \"embedded_resources.h\"\n\n"
               "namespace hollowgate::embedded {\nnamespace {\n";
        write_array(out, "kPage", page);
        write_array(out, "kIcon", icon);
        out << "}  // namespace\n\n"
               "std::span<const std::uint8_t> compressed_page() { return kPage; }\n"
               "std::span<const std::uint8_t> icon_rgba() { return kIcon; }\n\n"
               "}  // namespace hollowgate::embedded\n";
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
        // Built from the same pixels as the embedded icon. If this fails, the C++ source has
        // already been written, but the exit code is still 1.
        if (argc == 5) write_file(argv[4], icon_file(icon));
    } catch (const std::exception& error) {
        std::cerr << "embed_resources: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
