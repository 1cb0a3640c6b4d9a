#pragma once

namespace hollowgate {

// Ends the engine's web processes at once (SIGKILL) and waits until they
// have ended (half a second at most), before the program itself exits: once
// the program's exit is seen, none is left. Left to notice the exit by
// themselves, a sandboxed one races the sandbox's bus proxy, which ends with
// the program: where the proxy goes first, the web process's last release of
// its bus name fails and GLib prints a warning on the shared standard error.
// The network process, which writes the saved record, is left to finish on
// its own.
void end_web_processes();

}  // namespace hollowgate
