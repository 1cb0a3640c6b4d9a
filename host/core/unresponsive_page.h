#pragma once

#include <chrono>
#include <optional>

// A busy page is not a dead one: the web view reports an unresponsive page
// again every few seconds for as long as it stays busy, and a slow start on a
// loaded machine looks just like that. It is waited for; only a page that has
// stayed unresponsive for a long while is loaded again, and never more often
// than that. It never ends the game. Used by the Windows shell alone (WebView2
// reports such a page; the GTK shell does not watch for one).
namespace hollowgate {

class UnresponsivePage {
  public:
    using Clock = std::chrono::steady_clock;
    // Reports further apart than this belong to separate busy spells.
    static constexpr Clock::duration kSpellGap = std::chrono::seconds(20);
    static constexpr Clock::duration kReloadAfter = std::chrono::minutes(1);

    // Called on each report: true to load the page again.
    bool reload_due(Clock::time_point now);

  private:
    std::optional<Clock::time_point> spell_start_;
    Clock::time_point last_report_{};
};

}  // namespace hollowgate
