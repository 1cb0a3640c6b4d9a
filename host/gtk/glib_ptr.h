/*
 * Gives GLib's C objects and memory a std::unique_ptr owner that releases each with its matching
 * call; a null result needs no check, since unique_ptr skips the deleter for it.
 */
#pragma once

#include <glib-object.h>

#include <memory>

namespace hollowgate {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
struct GVariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};

// Owns one reference of a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GCharPtr = std::unique_ptr<gchar, GFree>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// Lets a C call fill a GError** while the pointer stays owned.
class GErrorOut {
  public:
    explicit GErrorOut(GErrorPtr& owner) : owner_(owner) {}
    // A temporary among a call's arguments dies with the full expression, so an if's body sees the
    // owner filled, but the condition itself does not yet.
    ~GErrorOut() { owner_.reset(error_); }
    GErrorOut(const GErrorOut&) = delete;
    GErrorOut& operator=(const GErrorOut&) = delete;
    operator GError**() { return &error_; }

  private:
    GErrorPtr& owner_;
    // Starts null, as GLib requires; still null after a success, it empties the owner.
    GError* error_ = nullptr;
};

}  // namespace hollowgate
