#include "sandbox_check.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <utility>

#include "glib_ptr.h"

namespace hollowgate {
namespace {

// Where WebKit looks for it: the engine starts this path, not one from PATH.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kAppArmorProfile = "/etc/apparmor.d/hollowgatedos";
// The one program the profile names.
constexpr const char* kInstalledProgram = "/usr/games/hollowgatedos";
constexpr const char* kAppArmorRestriction =
    "/proc/sys/kernel/apparmor_restrict_unprivileged_userns";

// The engine acts on its sandbox variables only when they are exactly "1";
// with any other value it keeps its sandbox on, so the check must run.
bool engine_variable_on(const char* name) {
    const char* value = std::getenv(name);
    return value && std::string_view(value) == "1";
}

// "bwrap: setting up uid map: Permission denied" gives "setting up uid map:
// Permission denied"; a long explanation after the first clause is left out.
std::string first_clause(std::string said) {
    said = said.substr(0, said.find('\n'));
    if (said.starts_with("bwrap: ")) said.erase(0, 7);
    const size_t end = std::min(said.find(", "), said.find(". "));
    said = said.substr(0, end);
    while (!said.empty() && (said.back() == '.' || said.back() == ' ')) said.pop_back();
    return said;
}

// The words bubblewrap passes on from the kernel where its settings refuse
// this user new user namespaces: kernel.unprivileged_userns_clone (EPERM,
// which bubblewrap words as "No permissions to create new namespace", or "a
// new namespace" in later ones) or user.max_user_namespaces at 0 (ENOSPC).
bool kernel_setting_refused(std::string_view said) {
    for (const std::string_view refusal : {"No permissions to create", "Operation not permitted",
                                           "Permission denied", "No space left on device"}) {
        if (said.find(refusal) != std::string_view::npos) return true;
    }
    return false;
}

bool running_installed_program() {
    GCharPtr self(g_file_read_link("/proc/self/exe", nullptr));
    return self && std::string_view(self.get()) == kInstalledProgram;
}

bool apparmor_restricts_user_namespaces() {
    std::ifstream setting(kAppArmorRestriction);
    int value = 0;
    return setting >> value && value != 0;
}

// How to get the sandbox back, where the game knows a way; empty where it does not.
std::string way_back(const SandboxFailure& failure) {
    if (!failure.bubblewrap_found) return "install bubblewrap to have it again";
    if (failure.apparmor_restricts_user_namespaces && !failure.running_installed_program) {
        return std::string(
                   "AppArmor restricts user namespaces here, and the game's AppArmor profile "
                   "allows them only to the installed ") +
               kInstalledProgram;
    }
    if (failure.apparmor_restricts_user_namespaces && failure.apparmor_profile_installed) {
        return std::string(
                   "AppArmor restricts user namespaces and the game's profile is not loaded: "
                   "sudo apparmor_parser -r ") +
               kAppArmorProfile;
    }
    if (failure.apparmor_restricts_user_namespaces) {
        return "AppArmor restricts user namespaces and the game's profile is not in place: "
               "sudo dpkg-reconfigure hollowgatedos places it";
    }
    if (kernel_setting_refused(failure.bubblewrap_said)) {
        return "the kernel refuses this user new user namespaces: allowing them "
               "(sysctl user.max_user_namespaces, kernel.unprivileged_userns_clone) gives it back";
    }
    // Something else keeps the namespaces away (a kernel without them, or an
    // emulator such as qemu-user that refuses their flags): no setting helps.
    return {};
}

}  // namespace

std::string sandbox_off_line(const SandboxFailure& failure) {
    std::string line = "hollowgatedos: the web sandbox cannot start here (";
    line += failure.bubblewrap_found ? "bubblewrap: " + first_clause(failure.bubblewrap_said)
                                     : std::string(kBubblewrap) + " is missing";
    line += "), so the game plays without it";
    if (const std::string way = way_back(failure); !way.empty()) line += "; " + way;
    return line;
}

SandboxCheck SandboxCheck::start() {
    SandboxCheck check;
    if (engine_variable_on("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS") ||
        engine_variable_on("WEBKIT_FORCE_SANDBOX")) {
        return check;
    }
    // The web process's own namespaces; with an unprivileged bubblewrap every
    // one of them needs a user namespace.
    const char* argv[] = {kBubblewrap,
                          "--die-with-parent",
                          "--unshare-uts",
                          "--unshare-ipc",
                          "--unshare-pid",
                          "--unshare-net",
                          "--ro-bind",
                          "/",
                          "/",
                          "--proc",
                          "/proc",
                          "--dev",
                          "/dev",
                          "true",
                          nullptr};
    // Left open, descriptors let GLib spawn without copying this process,
    // which has the engine's libraries mapped by now: a third of the time on
    // the critical path (bench/README.md). Only `true` runs with them, inside
    // the sandbox.
    GErrorPtr error;
    if (!g_spawn_async_with_pipes(
            nullptr, const_cast<gchar**>(argv), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                     G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_LEAVE_DESCRIPTORS_OPEN),
            nullptr, nullptr, &check.child_, nullptr, nullptr, &check.said_, GErrorOut(error))) {
        check.failure_ = SandboxFailure{.bubblewrap_found = false,
                                        .bubblewrap_said = {},
                                        .apparmor_restricts_user_namespaces = false,
                                        .apparmor_profile_installed = false,
                                        .running_installed_program = false};
    }
    return check;
}

SandboxCheck::SandboxCheck(SandboxCheck&& other) noexcept
    : child_(std::exchange(other.child_, 0)),
      said_(std::exchange(other.said_, -1)),
      failure_(std::move(other.failure_)) {}

SandboxCheck::~SandboxCheck() {
    if (said_ >= 0) close(said_);
    if (child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
}

std::optional<SandboxFailure> SandboxCheck::finish() {
    if (child_ <= 0) return std::exchange(failure_, std::nullopt);
    // Its few words fit the pipe: they are read once it has ended.
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = 0;
    std::string said;
    char buffer[512];
    for (ssize_t size; (size = read(said_, buffer, sizeof buffer)) != 0;) {
        if (size > 0) {
            said.append(buffer, static_cast<size_t>(size));
        } else if (errno != EINTR) {
            break;
        }
    }
    close(std::exchange(said_, -1));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    return SandboxFailure{
        .bubblewrap_found = true,
        .bubblewrap_said = !said.empty() ? said
                           : WIFSIGNALED(status)
                               ? "ended by signal " + std::to_string(WTERMSIG(status))
                               : "ended with status " + std::to_string(WEXITSTATUS(status)),
        .apparmor_restricts_user_namespaces = apparmor_restricts_user_namespaces(),
        .apparmor_profile_installed = access(kAppArmorProfile, F_OK) == 0,
        .running_installed_program = running_installed_program(),
    };
}

}  // namespace hollowgate
