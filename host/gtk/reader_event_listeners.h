#pragma once

#include <gio/gio.h>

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
// the registry has answered, nobody listens.
class ReaderEventListeners {
  public:
    ReaderEventListeners();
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
    // Each listener as (its bus name, its event).
    std::set<std::pair<std::string, std::string>> listeners_;
};

}  // namespace hollowgate
