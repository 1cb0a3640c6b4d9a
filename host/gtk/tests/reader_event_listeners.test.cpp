/*
 * Pins down when listener_hears counts a reader's registered event as covering the event named
 * second, across two spellings and registrations that leave later parts out.
 */
#include "reader_event_listeners.h"

#include <gtest/gtest.h>

namespace hollowgate {
namespace {

struct Listening {
    const char* registered;
    bool hears_announcements;
};

// As readers register on the accessibility bus: the bus's own spelling with
// empty parts for "any", and the spelling readers write in.
TEST(AReaderListeningFor, AnAnnouncementOrEveryEventOfItsKindHearsAnnouncements) {
    // An empty part means "any" only after a named first part: "Object::" hears, ":Announcement:"
    // and "" do not. Parts match whole, so "AnnouncementX" is no match.
    const Listening cases[] = {
        {"Object:Announcement:", true},
        {"Object:Announcement", true},
        {"object:announcement", true},
        {"Object::", true},
        {"Object:", true},
        {"Object", true},
        {"Object:PropertyChange:AccessibleName", false},
        {"object:property-change:accessible-name", false},
        {"Object:AnnouncementX:", false},
        {"Window:Activate:", false},
        {"Focus::", false},
        {":Announcement:", false},
        {"", false},
    };
    for (const auto& [registered, hears] : cases) {
        // EXPECT lets the remaining rows run after a mismatch, and the streamed text names the
        // failing one.
        EXPECT_EQ(listener_hears(registered, "Object:Announcement"), hears) << registered;
    }
}

TEST(AReaderListeningFor, ANameChangeInTheOtherSpellingHearsIt) {
    EXPECT_TRUE(listener_hears("object:property-change:accessible-name",
                               "Object:PropertyChange:AccessibleName"));
    // The first two parts agree here, so only comparing the third can tell these events apart.
    EXPECT_FALSE(listener_hears("Object:PropertyChange:AccessibleName",
                                "Object:PropertyChange:AccessibleDescription"));
}

}  // namespace
}  // namespace hollowgate
