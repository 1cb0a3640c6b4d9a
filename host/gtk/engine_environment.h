#pragma once

namespace hollowgate {

// Sets what GLib and the web engine read from the environment, in the order
// it must happen, before any thread that reads the environment starts
// (GLib's bus thread, which the first connection to the session bus starts):
// getenv is not safe against a change made meanwhile. A player's own
// settings are kept.
void set_up_engine_environment();

}  // namespace hollowgate
