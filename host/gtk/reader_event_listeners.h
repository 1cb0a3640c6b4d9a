#pragma once

#include <gio/gio.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "glib_ptr.h"

namespace hollowgate {

// Whether an event listener registered on the accessibility bus (as
// "Object:Announcement:", "Object::" or "object:announcement") hears events
// of `kind` ("Object:Announcement"): its empty parts take any.
bool listener_hears(std::string_view registered, std::string_view kind);

// Follows which events the screen readers on the accessibility bus listen
// for, as the bus's registry tells every application, so that the game can
// tell a reader through the channel it hears. Asks without waiting; until
// the registry has answered, nobody listens. `on_arrival` is called as a
// reader that was not there when the registry answered begins to listen.
class ReaderEventListeners {
  public:
    explicit ReaderEventListeners(std::function<void()> on_arrival = {});
    ~ReaderEventListeners();
    ReaderEventListeners(const ReaderEventListeners&) = delete;
    ReaderEventListeners& operator=(const ReaderEventListeners&) = delete;

    bool anyone_hears(std::string_view kind) const;

  private:
    static void on_address(GObject* bus, GAsyncResult* result, gpointer self);
    static void on_connected(GObject*, GAsyncResult* result, gpointer self);
    static void on_registered_events(GObject* bus, GAsyncResult* result, gpointer self);
    static void on_listener_change(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* signal, GVariant* parameters, gpointer self);

    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> accessibility_bus_;
    guint registered_subscription_ = 0;
    guint deregistered_subscription_ = 0;
    std::function<void()> on_arrival_;
    bool answered_ = false;
    // Each listener as (its bus name, its event).
    std::set<std::pair<std::string, std::string>> listeners_;
    // Every reader's bus name met so far.
    std::set<std::string> readers_;
};

}  // namespace hollowgate
