#pragma once

#include <gtk/gtk.h>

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
// name.
class ScreenReaderAnnouncer {
  public:
    explicit ScreenReaderAnnouncer(GtkWindow* window);
    ~ScreenReaderAnnouncer();
    ScreenReaderAnnouncer(const ScreenReaderAnnouncer&) = delete;
    ScreenReaderAnnouncer& operator=(const ScreenReaderAnnouncer&) = delete;

    void announce(std::string_view text);

  private:
    static void on_active_change(GtkWindow* window, GParamSpec*, ScreenReaderAnnouncer* self);
    static gboolean restore_name(gpointer self);

    GtkWindow* window_;
    ReaderEventListeners listeners_;
    bool named_by_answer_ = false;
    guint restore_source_ = 0;
};

}  // namespace hollowgate
