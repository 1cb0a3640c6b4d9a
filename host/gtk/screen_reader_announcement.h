#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string_view>

#include "reader_event_listeners.h"

namespace hollowgate {

// Has screen readers say each answer while their focus stays in the game's
// line. Where a reader listens for announcements (Orca 45.2 and later), the
// window announces it; the window's name stays its title. Where none does
// (Orca 43), the answer becomes the window's accessible name, which such a
// reader says when it changes on the active window, and the name goes back
// to the title once the window is no longer active, when no reader says it:
// a reader coming back, or asking which window this is, hears the game's
// name. A reader that begins to listen while the game runs finds the name
// the title's too, and is told where the focus is (`retell_focus`) once it
// has settled: it missed the line's focus at start.
class ScreenReaderAnnouncer {
  public:
    ScreenReaderAnnouncer(GtkWindow* window, std::function<void()> retell_focus);
    ~ScreenReaderAnnouncer();
    ScreenReaderAnnouncer(const ScreenReaderAnnouncer&) = delete;
    ScreenReaderAnnouncer& operator=(const ScreenReaderAnnouncer&) = delete;

    void announce(std::string_view text);

  private:
    static void on_active_change(GtkWindow* window, GParamSpec*, ScreenReaderAnnouncer* self);
    static gboolean restore_name(gpointer self);
    static gboolean on_reader_settled(gpointer self);
    void on_reader_arrival();
    void name_after_title();

    GtkWindow* window_;
    std::function<void()> retell_focus_;
    ReaderEventListeners listeners_;
    bool named_by_answer_ = false;
    guint restore_source_ = 0;
    guint retell_source_ = 0;
};

}  // namespace hollowgate
