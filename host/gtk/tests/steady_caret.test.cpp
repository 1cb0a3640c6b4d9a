// Runs on a display (the test starts it under Xvfb).
#include "steady_caret.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>
#include <memory>
#include <vector>

namespace hollowgate {
namespace {

struct SurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;
struct CairoDestroy {
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDestroy>;

void run_until(bool (*done)(GtkWidget*), GtkWidget* widget) {
    while (!done(widget)) g_main_context_iteration(nullptr, TRUE);
}

// An entry with text and the keyboard focus, in a window of its own.
class FocusedEntry {
  public:
    FocusedEntry() : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)), entry_(gtk_entry_new()) {
        gtk_entry_set_text(GTK_ENTRY(entry_), "C:\\>dir");
        gtk_container_add(GTK_CONTAINER(window_), entry_);
        gtk_widget_show_all(window_);
        run_until([](GtkWidget* window) { return gtk_widget_get_mapped(window) != FALSE; },
                  window_);
        gtk_widget_grab_focus(entry_);
        gdk_window_focus(gtk_widget_get_window(window_), GDK_CURRENT_TIME);
        run_until([](GtkWidget* entry) { return gtk_widget_has_focus(entry) != FALSE; }, entry_);
        gtk_editable_set_position(GTK_EDITABLE(entry_), -1);
    }
    ~FocusedEntry() { gtk_widget_destroy(window_); }
    FocusedEntry(const FocusedEntry&) = delete;
    FocusedEntry& operator=(const FocusedEntry&) = delete;

    // Its pixels once `ms` have passed with the main loop running.
    std::vector<unsigned char> pixels_after(guint ms) const {
        bool passed = false;
        g_timeout_add(
            ms,
            [](gpointer flag) {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &passed);
        while (!passed) g_main_context_iteration(nullptr, TRUE);
        gtk_widget_queue_draw(entry_);
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        const int width = gtk_widget_get_allocated_width(window_);
        const int height = gtk_widget_get_allocated_height(window_);
        SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        gtk_widget_draw(window_, CairoPtr(cairo_create(surface.get())).get());
        cairo_surface_flush(surface.get());
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        return {data, data + cairo_image_surface_get_stride(surface.get()) * height};
    }

  private:
    GtkWidget* window_;
    GtkWidget* entry_;
};

// A caret that never blinks, drawn at each moment: the picture to match.
// Without animations, the focus colours are the same at every moment too.
void set_caret_lit_for_good() {
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, "gtk-enable-animations",
                 FALSE, nullptr);
}

void hide_every_caret() {
    GtkCssProvider* style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(style, "entry { caret-color: transparent; }", -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(style),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(style);
}

TEST(SteadyCaret, GtkTextEntriesShowTheirCaretAllAlong) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    // Moments across several of GTK's default blink periods (1.2 s).
    const guint moments[] = {50, 400, 800, 1300};
    std::vector<std::vector<unsigned char>> lit;
    {
        set_caret_lit_for_good();
        const FocusedEntry entry;
        for (const guint ms : moments) lit.push_back(entry.pixels_after(ms));
    }
    keep_caret_steady();
    const FocusedEntry entry;
    for (size_t i = 0; i < std::size(moments); ++i) {
        EXPECT_EQ(entry.pixels_after(moments[i]), lit[i]) << "at " << moments[i] << " ms";
    }
}

// Run last: the hidden caret stays for the rest of the process.
TEST(SteadyCaret, TheLitPictureHasACaret) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    set_caret_lit_for_good();
    const std::vector<unsigned char> with_caret = FocusedEntry().pixels_after(50);
    hide_every_caret();
    EXPECT_NE(FocusedEntry().pixels_after(50), with_caret);
}

}  // namespace
}  // namespace hollowgate
