/*
 * Feeds UnresponsivePage made-up report times and compares the moments at which it asks for a
 * reload. Time is passed in, so minutes of busy page are tested without waiting.
 */
#include "unresponsive_page.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using hollowgate::UnresponsivePage;
using namespace std::chrono_literals;

// Reports every 5 s from `from` to `to` (both included), seconds after start.
std::vector<std::chrono::seconds> every_five(int from, int to) {
    std::vector<std::chrono::seconds> reports;
    for (int second = from; second <= to; second += 5) reports.emplace_back(second);
    return reports;
}

TEST(UnresponsivePage, WaitsForABusyPageAndReloadsOnlyOneThatStaysBusyForAMinute) {
    const UnresponsivePage::Clock::time_point start{};
    struct Case {
        const char* what;
        std::vector<std::chrono::seconds> reports;
        std::vector<int> reloads_at;  // seconds after start
    };
    // The gap from 55 to 100 exceeds the 20 s that join reports, so the count restarts at 100 and
    // reaches only 55 s again.
    std::vector<std::chrono::seconds> two_spells = every_five(0, 55);
    for (auto later : every_five(100, 155)) two_spells.push_back(later);
    // A reload restarts the minute: after the one at 60, the next is due at 120. A gap of exactly
    // 20 s continues a spell, while one of 21 s starts a new one.
    const Case cases[] = {
        {"one report", {3s}, {}},
        {"busy for 55 s", every_five(0, 55), {}},
        {"busy for a minute", every_five(0, 60), {60}},
        {"busy for three minutes: a reload a minute", every_five(0, 180), {60, 120, 180}},
        {"two spells of 55 s, 45 s apart", two_spells, {}},
        {"reports 20 s apart still one spell", {0s, 20s, 40s, 60s}, {60}},
        {"reports 21 s apart are separate spells", {0s, 21s, 42s, 63s}, {}},
    };
    for (const Case& c : cases) {
        // A new object for each case, since it remembers the spell and the last report.
        UnresponsivePage page;
        std::vector<int> reloads_at;
        for (auto after : c.reports) {
            if (page.reload_due(start + after))
                reloads_at.push_back(static_cast<int>(after.count()));
        }
        EXPECT_EQ(reloads_at, c.reloads_at) << c.what;
    }
}

}  // namespace
