#include "accessibility_bus.h"

namespace hollowgate {

void launch_session_bus() {
    // Finding the address runs dbus-launch where it must; the connection,
    // and GLib's bus thread with it, comes later.
    const GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
}

GObjectPtr<GDBusConnection> start_accessibility_bus() {
    // The same connection the application registers on later.
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return bus;
    GObjectPtr<GDBusMessage> request(g_dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                                    "org.a11y.Bus", "GetAddress"));
    // The session bus starts the service for the call; no answer is read.
    g_dbus_message_set_flags(request.get(), G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
    g_dbus_connection_send_message(bus.get(), request.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE,
                                   nullptr, nullptr);
    return bus;
}

}  // namespace hollowgate
