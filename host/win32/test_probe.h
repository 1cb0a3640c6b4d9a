#pragma once

#include "launch_message.h"

namespace hollowgate {

// Test builds only: each launch handed over by another copy is written to
// standard output as one JSON line, so tests see what the running copy got.
void report_forwarded_launch(const ForwardedLaunch& launch);

}  // namespace hollowgate
