/*
 * Allows a restart unless the last allowed one is less than kRetryWindow old.
 */
#include "web_view_restarts.h"

namespace hollowgate {

bool WebViewRestarts::restart_allowed(Clock::time_point now) {
    if (last_restart_ && now - *last_restart_ < kRetryWindow) return false;
    last_restart_ = now;
    return true;
}

}  // namespace hollowgate
