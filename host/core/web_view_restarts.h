#pragma once

#include <chrono>
#include <optional>
#include <string_view>

// When the web view's page process dies, the page is loaded again: a frozen
// window with a dead keyboard helps nobody, and the record is in the profile,
// not in the page. A process that dies again within a minute of that restart
// is not going to recover.
namespace hollowgate {

inline constexpr std::string_view kWebViewGaveUp =
    "the game's web view stopped again after a restart; giving up";

class WebViewRestarts {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kRetryWindow = std::chrono::minutes(1);

    // Called on each death: true to load the page again, false to give up.
    bool restart_allowed(Clock::time_point now);

  private:
    std::optional<Clock::time_point> last_restart_;
};

}  // namespace hollowgate
