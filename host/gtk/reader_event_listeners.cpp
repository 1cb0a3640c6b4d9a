/*
 * Keeps a local copy of the accessibility registry's listener table, so that asking who hears an
 * event searches a set and makes no bus call. The constructor starts a chain of asynchronous
 * calls, each begun in the callback of the one before: the session bus gives an address, a
 * connection is opened to it, then changes are subscribed to and the present table is asked for.
 * From then on signals add and remove entries. A failed step ends the chain silently, and what it
 * would have filled stays as it was.
 */
#include "reader_event_listeners.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace hollowgate {
namespace {

constexpr const gchar* kRegistryName = "org.a11y.atspi.Registry";
constexpr const gchar* kRegistryPath = "/org/a11y/atspi/registry";
constexpr const gchar* kRegistryInterface = "org.a11y.atspi.Registry";

// Readers name events in two spellings ("Object:PropertyChange:AccessibleName",
// "object:property-change:accessible-name"): compared without case or dashes.
std::vector<std::string> event_parts(std::string_view event) {
    // One part from the start, so a trailing colon leaves an empty last one:
    // "Object:Announcement:" gives "object", "announcement" and "".
    std::vector<std::string> parts(1);
    for (const char c : event) {
        if (c == ':') {
            parts.emplace_back();
        } else if (c != '-') {
            // Through unsigned char, because tolower is undefined for a negative char.
            parts.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return parts;
}

}  // namespace

bool listener_hears(std::string_view registered, std::string_view kind) {
    const std::vector<std::string> listened = event_parts(registered);
    const std::vector<std::string> wanted = event_parts(kind);
    // Only later parts may be empty: a registration of "" or ":x" hears nothing.
    if (listened.empty() || listened.front().empty()) return false;
    for (std::size_t i = 0; i < listened.size(); ++i) {
        if (listened[i].empty()) continue;
        // A registration more specific than `kind` does not match, a shorter one does:
        // "object:announcement:x" fails at index 2 against "Object:Announcement", while "object"
        // alone matches it.
        if (i >= wanted.size() || listened[i] != wanted[i]) return false;
    }
    return true;
}

ReaderEventListeners::ReaderEventListeners(std::function<void()> on_arrival)
    : cancellable_(g_cancellable_new()), on_arrival_(std::move(on_arrival)) {
    GObjectPtr<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!session) return;
    // The session bus's launcher knows where the accessibility bus is.
    g_dbus_connection_call(session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                           "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable_.get(), on_address,
                           this);
}

ReaderEventListeners::~ReaderEventListeners() {
    g_cancellable_cancel(cancellable_.get());
    // The cancellable does not cover the subscriptions, which hold a bare pointer to this object.
    // Both ids are set in the same callback as the connection, so having one means having all
    // three.
    if (accessibility_bus_) {
        g_dbus_connection_signal_unsubscribe(accessibility_bus_.get(), registered_subscription_);
        g_dbus_connection_signal_unsubscribe(accessibility_bus_.get(), deregistered_subscription_);
    }
}

bool ReaderEventListeners::anyone_hears(std::string_view kind) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [kind](const auto& listener) {
        return listener_hears(listener.second, kind);
    });
}

// Each answer after the object is gone is a cancellation, which leaves it alone.
void ReaderEventListeners::on_address(GObject* bus, GAsyncResult* result, gpointer self) {
    GErrorPtr error;
    GVariantPtr reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, GErrorOut(error)));
    // Must come before `self` is touched: after a cancellation it points to a destroyed object.
    if (!reply) return;
    const gchar* address = nullptr;
    // "&s" borrows the text from `reply`, which therefore has to outlive its use below.
    g_variant_get(reply.get(), "(&s)", &address);
    auto* listeners = static_cast<ReaderEventListeners*>(self);
    g_dbus_connection_new_for_address(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, listeners->cancellable_.get(), on_connected, self);
}

void ReaderEventListeners::on_connected(GObject*, GAsyncResult* result, gpointer self) {
    GErrorPtr error;
    GObjectPtr<GDBusConnection> bus(
        g_dbus_connection_new_for_address_finish(result, GErrorOut(error)));
    if (!bus) return;
    auto* listeners = static_cast<ReaderEventListeners*>(self);
    // Kept as a member, since the subscriptions last only as long as the connection.
    listeners->accessibility_bus_ = std::move(bus);
    GDBusConnection* connection = listeners->accessibility_bus_.get();
    // Subscribed before the question, so that no change between them is missed.
    for (auto [signal, subscription] :
         {std::pair{"EventListenerRegistered", &listeners->registered_subscription_},
          std::pair{"EventListenerDeregistered", &listeners->deregistered_subscription_}}) {
        *subscription = g_dbus_connection_signal_subscribe(
            connection, kRegistryName, kRegistryInterface, signal, kRegistryPath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, on_listener_change, self, nullptr);
    }
    g_dbus_connection_call(connection, kRegistryName, kRegistryPath, kRegistryInterface,
                           "GetRegisteredEvents", nullptr, G_VARIANT_TYPE("(a(ss))"),
                           G_DBUS_CALL_FLAGS_NONE, -1, listeners->cancellable_.get(),
                           on_registered_events, self);
}

void ReaderEventListeners::on_registered_events(GObject* bus, GAsyncResult* result, gpointer self) {
    GErrorPtr error;
    GVariantPtr reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, GErrorOut(error)));
    if (!reply) return;
    auto* listeners = static_cast<ReaderEventListeners*>(self);
    GVariantIter* events = nullptr;
    g_variant_get(reply.get(), "(a(ss))", &events);
    const gchar* name = nullptr;
    const gchar* event = nullptr;
    while (g_variant_iter_loop(events, "(&s&s)", &name, &event)) {
        // A listener already added by a signal is not doubled, as both containers are sets.
        listeners->listeners_.emplace(name, event);
        listeners->readers_.emplace(name);
    }
    g_variant_iter_free(events);
    // Readers met up to here, by signal or in this answer, are in `readers_` and so never count as
    // arrivals.
    listeners->answered_ = true;
}

void ReaderEventListeners::on_listener_change(GDBusConnection*, const gchar*, const gchar*,
                                              const gchar*, const gchar* signal,
                                              GVariant* parameters, gpointer self) {
    // The subscription does not filter by signature, and reading a string from another type would
    // give null.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE_TUPLE) ||
        g_variant_n_children(parameters) < 2) {
        return;
    }
    GVariantPtr name_value(g_variant_get_child_value(parameters, 0));
    GVariantPtr event_value(g_variant_get_child_value(parameters, 1));
    if (!g_variant_is_of_type(name_value.get(), G_VARIANT_TYPE_STRING) ||
        !g_variant_is_of_type(event_value.get(), G_VARIANT_TYPE_STRING)) {
        return;
    }
    auto* listeners = static_cast<ReaderEventListeners*>(self);
    std::pair<std::string, std::string> listener{g_variant_get_string(name_value.get(), nullptr),
                                                 g_variant_get_string(event_value.get(), nullptr)};
    if (std::string_view(signal) == "EventListenerRegistered") {
        // The insertion stands first so that the name is recorded even before the answer. A reader
        // registering two events counts as arrived at the first only.
        const bool arrived =
            listeners->readers_.insert(listener.first).second && listeners->answered_;
        listeners->listeners_.insert(std::move(listener));
        // Called after the insertion, so that `anyone_hears` already counts the new listener
        // inside the callback.
        if (arrived && listeners->on_arrival_) listeners->on_arrival_();
    } else {
        // The name stays in `readers_`: a reader that drops an event and registers again is no new
        // arrival.
        listeners->listeners_.erase(listener);
    }
}

}  // namespace hollowgate
