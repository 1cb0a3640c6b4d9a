/*
 * Checks with tables of messages how parse_bridge_call splits an id from a name, which messages it
 * refuses, and how a rejection is put together.
 */
#include "bridge_message.h"

#include <gtest/gtest.h>

namespace {

using hollowgate::parse_bridge_call;

TEST(BridgeCall, IsAnIdAndTheNameAfterTheFirstColon) {
    struct Case {
        const char* message;
        const char* id;
        const char* name;
    };
    // Only the first colon splits, so "3:a:b" has the name "a:b". An empty name is allowed, and
    // case and trailing spaces are kept. Fifteen digits are the longest id here.
    const Case cases[] = {
        {"1:exit_app", "1", "exit_app"},
        {"42:Exit_App ", "42", "Exit_App "},
        {"7:", "7", ""},
        {"3:a:b", "3", "a:b"},
        {"123456789012345:x", "123456789012345", "x"},
    };
    for (const Case& c : cases) {
        const auto call = parse_bridge_call(c.message);
        ASSERT_TRUE(call) << c.message;
        EXPECT_EQ(call->id, c.id);
        EXPECT_EQ(call->name, c.name);
    }
}

TEST(BridgeCall, AnythingElseIsNotACall) {
    // A missing id, a letter, a sign or a space before the colon is refused, as is an id of
    // sixteen digits.
    for (const char* message : {"", "exit_app", ":exit_app", "x1:exit_app", "-1:exit_app",
                                "1 :exit_app", "1234567890123456:exit_app"}) {
        EXPECT_FALSE(parse_bridge_call(message)) << message;
    }
}

TEST(BridgeRejection, CarriesTheIdBack) {
    EXPECT_EQ(hollowgate::bridge_rejection("12", "Command exit not found"),
              "12:Command exit not found");
}

}  // namespace
