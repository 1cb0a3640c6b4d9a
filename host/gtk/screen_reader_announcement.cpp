#include "screen_reader_announcement.h"

#include <string>

namespace hollowgate {
namespace {

// The accessibility bus's event that announcement signals become.
constexpr std::string_view kAnnouncementEvent = "Object:Announcement";
// A reader registers its listeners one by one as it starts, then reads the
// desktop: the focus is told once it has been quiet this long.
constexpr guint kReaderSettleMs = 500;

AtkObject* accessible_of(GtkWindow* window) {
    return window ? gtk_widget_get_accessible(GTK_WIDGET(window)) : nullptr;
}

}  // namespace

ScreenReaderAnnouncer::ScreenReaderAnnouncer(GtkWindow* window, std::function<void()> retell_focus)
    : window_(window),
      retell_focus_(std::move(retell_focus)),
      listeners_([this] { on_reader_arrival(); }) {
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    // ATK tells readers of a name that replaces another, never of the first
    // one set: the first answer needs the title set as a name before it.
    name_after_title();
    g_signal_connect(window_, "notify::is-active", G_CALLBACK(on_active_change), this);
}

ScreenReaderAnnouncer::~ScreenReaderAnnouncer() {
    if (restore_source_) g_source_remove(restore_source_);
    if (retell_source_) g_source_remove(retell_source_);
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    }
}

void ScreenReaderAnnouncer::announce(std::string_view text) {
    AtkObject* accessible = accessible_of(window_);
    if (!accessible || text.empty()) return;
    std::string name(text);
    if (g_signal_lookup("announcement", ATK_TYPE_OBJECT) &&
        listeners_.anyone_hears(kAnnouncementEvent)) {
        g_signal_emit_by_name(accessible, "announcement", name.c_str());
        return;
    }
    // A window in the background is not listened to: its name stays.
    if (!gtk_window_is_active(window_)) return;
    // A name that did not change is not told: the same answer twice still is.
    if (const gchar* current = atk_object_get_name(accessible); current && name == current) {
        name += "\u200B";
    }
    atk_object_set_name(accessible, name.c_str());
    named_by_answer_ = true;
}

void ScreenReaderAnnouncer::on_active_change(GtkWindow* window, GParamSpec*,
                                             ScreenReaderAnnouncer* self) {
    if (gtk_window_is_active(window) || !self->named_by_answer_ || self->restore_source_) return;
    // After the reader has heard that the window is no longer active, so
    // that it takes the new name for a window in the background's.
    self->restore_source_ = g_idle_add(restore_name, self);
}

gboolean ScreenReaderAnnouncer::restore_name(gpointer self) {
    auto* announcer = static_cast<ScreenReaderAnnouncer*>(self);
    announcer->restore_source_ = 0;
    if (announcer->window_ && !gtk_window_is_active(announcer->window_)) {
        announcer->name_after_title();
    }
    return G_SOURCE_REMOVE;
}

void ScreenReaderAnnouncer::name_after_title() {
    AtkObject* accessible = accessible_of(window_);
    const gchar* title = window_ ? gtk_window_get_title(window_) : nullptr;
    if (accessible && title) atk_object_set_name(accessible, title);
    named_by_answer_ = false;
}

void ScreenReaderAnnouncer::on_reader_arrival() {
    // Before the reader asks which window is in front.
    if (named_by_answer_) name_after_title();
    if (retell_source_) g_source_remove(retell_source_);
    retell_source_ = g_timeout_add(kReaderSettleMs, on_reader_settled, this);
}

gboolean ScreenReaderAnnouncer::on_reader_settled(gpointer self) {
    auto* announcer = static_cast<ScreenReaderAnnouncer*>(self);
    announcer->retell_source_ = 0;
    if (announcer->retell_focus_) announcer->retell_focus_();
    return G_SOURCE_REMOVE;
}

}  // namespace hollowgate
