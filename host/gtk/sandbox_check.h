#pragma once

#include <glib.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace hollowgate {

// Why the web sandbox cannot start, as far as the machine tells.
struct SandboxFailure {
    bool bubblewrap_found = true;
    // Bubblewrap's own first line on standard error.
    std::string bubblewrap_said;
    // The kernel's AppArmor rule that takes user namespaces from unconfined programs.
    bool apparmor_restricts_user_namespaces = false;
    // The profile that grants them to the installed game is on this machine.
    bool apparmor_profile_installed = false;
    // This is that installed game: the profile applies to no other path.
    bool running_installed_program = false;
};

// The one line said when the game plays without its sandbox: why, and how to
// get the sandbox back where a package, a profile or a kernel setting does.
std::string sandbox_off_line(const SandboxFailure& failure);

// Finds out whether WebKit's bubblewrap sandbox can start for this user on
// this machine by starting bubblewrap with the namespaces WebKit asks for;
// sysctl files differ between kernels and miss AppArmor's rule. Started
// before GTK, so that the check runs while GTK starts.
class SandboxCheck {
  public:
    // The player's own engine variables decide without a check.
    static SandboxCheck start();
    SandboxCheck(SandboxCheck&& other) noexcept;
    SandboxCheck& operator=(SandboxCheck&&) = delete;
    ~SandboxCheck();

    // Waits for bubblewrap: nothing when the sandbox can start (or the player
    // decided), otherwise why not.
    std::optional<SandboxFailure> finish();

  private:
    SandboxCheck() = default;

    GPid child_ = 0;
    int said_ = -1;  // bubblewrap's standard error
    std::optional<SandboxFailure> failure_;
};

}  // namespace hollowgate
