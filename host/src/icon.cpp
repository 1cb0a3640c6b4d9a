/*
 * Decodes a PNG held in memory with gdk-pixbuf, insists on the one expected format and returns the
 * pixels without row padding.
 */
#include "icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdexcept>
#include <string>

#include "glib_ptr.h"

namespace hollowgate {

std::vector<std::uint8_t> decode_icon(std::span<const std::uint8_t> png) {
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    GErrorPtr error;
    // Closing reports data that ends too early, so it must succeed before the picture is used.
    // Without a loader the error stays empty, hence the fallback text.
    if (!loader ||
        !gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), GErrorOut(error)) ||
        !gdk_pixbuf_loader_close(loader.get(), GErrorOut(error))) {
        throw std::runtime_error(std::string("icon: ") +
                                 (error ? error->message : "no PNG loader"));
    }
    // The loader keeps ownership of the pixbuf, so the pixels are copied out while it lives.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (gdk_pixbuf_get_width(pixbuf) != kIconSize || gdk_pixbuf_get_height(pixbuf) != kIconSize ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || !gdk_pixbuf_get_has_alpha(pixbuf)) {
        throw std::runtime_error("icon: not a 64 x 64 RGBA picture");
    }
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<std::uint8_t> rgba;
    rgba.reserve(kIconSize * kIconSize * 4);
    for (int row = 0; row < kIconSize; ++row) {
        // Rows start stride bytes apart, which may exceed the 256 bytes of pixels copied from
        // each.
        const guint8* line = pixels + row * stride;
        rgba.insert(rgba.end(), line, line + kIconSize * 4);
    }
    return rgba;
}

}  // namespace hollowgate
