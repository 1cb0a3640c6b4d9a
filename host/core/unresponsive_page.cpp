#include "unresponsive_page.h"

namespace hollowgate {

bool UnresponsivePage::reload_due(Clock::time_point now) {
    if (!spell_start_ || now - last_report_ > kSpellGap) spell_start_ = now;
    last_report_ = now;
    if (now - *spell_start_ < kReloadAfter) return false;
    // The reload starts the wait over.
    spell_start_ = now;
    return true;
}

}  // namespace hollowgate
