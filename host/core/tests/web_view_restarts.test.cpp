/*
 * Runs lists of page process deaths through WebViewRestarts, with times passed in instead of read
 * from a clock, and checks each answer.
 */
#include "web_view_restarts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using hollowgate::WebViewRestarts;
using namespace std::chrono_literals;

TEST(WebViewRestarts, RestartsOnceThenGivesUpOnADeathWithinAMinute) {
    const WebViewRestarts::Clock::time_point start{};
    struct Case {
        const char* what;
        std::vector<std::chrono::seconds> deaths;  // after start
        std::vector<bool> restarted;
    };
    // The limit itself is allowed: after a restart at 10 s, a death at 69 s is refused but one at
    // 70 s is not. In the last case 150 s is measured from 120 s, not from 0 s.
    const Case cases[] = {
        {"one death", {10s}, {true}},
        {"a second death 59 s after the restart", {10s, 69s}, {true, false}},
        {"a second death a minute after the restart", {10s, 70s}, {true, true}},
        {"deaths far apart", {0s, 300s, 600s}, {true, true, true}},
        {"a third death counts from the last restart", {0s, 120s, 150s}, {true, true, false}},
    };
    for (const Case& c : cases) {
        WebViewRestarts restarts;
        std::vector<bool> restarted;
        for (auto after : c.deaths) restarted.push_back(restarts.restart_allowed(start + after));
        EXPECT_EQ(restarted, c.restarted) << c.what;
    }
}

}  // namespace
