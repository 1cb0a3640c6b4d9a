#pragma once

#include <gio/gio.h>

#include "glib_ptr.h"

namespace hollowgate {

// Where the session bus is started on demand (X11 without a bus address),
// starts it now, without starting a thread in this process.
void launch_session_bus();

// Asks the session bus to start the accessibility bus, without waiting for
// it. WebKit asks for that bus's address before it starts its web process,
// and where the desktop starts the bus only on the first request (a window
// manager without a desktop session, or the first program after login), that
// answer waits for the bus to start: about 60 ms on the way to the first
// text here. Asked before GTK starts, the bus starts meanwhile. Returns the
// session bus, which must be held until the application has registered on
// it: the last reference closes it, and the request with it. Without a
// session bus it does nothing.
GObjectPtr<GDBusConnection> start_accessibility_bus();

}  // namespace hollowgate
