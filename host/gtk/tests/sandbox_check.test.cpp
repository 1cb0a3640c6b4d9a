/*
 * Checks the one-line notice that sandbox_off_line builds when the web sandbox cannot start. Each
 * row of a table fills a SandboxFailure with what bubblewrap printed and what is known about
 * AppArmor, and the single test body compares the whole returned line with the expected one. The
 * rows walk through the causes: user namespaces refused by the kernel, AppArmor in three variants,
 * a refusal with no known remedy, and a missing bubblewrap.
 */
#include "sandbox_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The notice quotes only the part before the first comma: "bwrap: " becomes "bubblewrap: ", and
// the long explanation, its second sentence and the newline are dropped.
constexpr const char* kNoNamespaces =
    "bwrap: No permissions to create new namespace, likely because the kernel does not allow "
    "non-privileged user namespaces. On e.g. debian this can be enabled with 'sysctl "
    "kernel.unprivileged_userns_clone=1'.\n";

// Rows fill this by position, and three of the flags stand side by side, so reordering the fields
// would still compile while changing what every row means.
struct LineCase {
    const char* name;
    bool bubblewrap_found;
    const char* bubblewrap_said;
    bool apparmor_restricts_user_namespaces;
    bool apparmor_profile_installed;
    bool running_installed_program;
    // Begins right after the opening parenthesis of the notice; the test puts the fixed start in
    // front, so a row holds only the reason, the closing parenthesis and any advice.
    const char* expected_after_start;
};

class SandboxOffLine : public testing::TestWithParam<LineCase> {};

// Compares the complete text, so a change of punctuation or a stray newline at the end of the
// notice fails too.
TEST_P(SandboxOffLine, SaysWhyAndHowToGetItBack) {
    const LineCase& row = GetParam();
    hollowgate::SandboxFailure failure;
    failure.bubblewrap_found = row.bubblewrap_found;
    failure.bubblewrap_said = row.bubblewrap_said;
    failure.apparmor_restricts_user_namespaces = row.apparmor_restricts_user_namespaces;
    failure.apparmor_profile_installed = row.apparmor_profile_installed;
    failure.running_installed_program = row.running_installed_program;
    EXPECT_EQ(hollowgate::sandbox_off_line(failure),
              std::string("hollowgatedos: the web sandbox cannot start here (") +
                  row.expected_after_start);
}

// The advice depends on both the message and the flags. With no AppArmor restriction, "No
// permissions to create" and "No space left on device" lead to the sysctl advice, while "Invalid
// argument" ends the line after "plays without it". With the restriction, a missing profile leads
// to dpkg-reconfigure, an installed one to apparmor_parser, and a program outside the profile's
// path gets an explanation without a command. The last argument names each test after its row, so
// names must be unique and made of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Causes, SandboxOffLine,
    testing::Values(
        LineCase{"KernelRefusesUserNamespaces", true, kNoNamespaces, false, false, true,
                 "bubblewrap: No permissions to create new namespace), so the game plays without "
                 "it; the kernel refuses this user new user namespaces: allowing them (sysctl "
                 "user.max_user_namespaces, kernel.unprivileged_userns_clone) gives it back"},
        // Debian 13's bubblewrap (0.12) words it so.
        LineCase{"KernelRefusesUserNamespacesInLaterWords", true,
                 "bwrap: No permissions to create a new namespace, likely because the kernel does "
                 "not allow non-privileged user namespaces.\n",
                 false, false, true,
                 "bubblewrap: No permissions to create a new namespace), so the game plays "
                 "without it; the kernel refuses this user new user namespaces: allowing them "
                 "(sysctl user.max_user_namespaces, kernel.unprivileged_userns_clone) gives it "
                 "back"},
        LineCase{"NoUserNamespacesLeft", true,
                 "bwrap: Creating new namespace failed: No space left on device\n", false, false,
                 true,
                 "bubblewrap: Creating new namespace failed: No space left on device), so the game "
                 "plays without it; the kernel refuses this user new user namespaces: allowing "
                 "them (sysctl user.max_user_namespaces, kernel.unprivileged_userns_clone) gives "
                 "it back"},
        // qemu-user refuses clone's namespace flags, as a kernel without user
        // namespaces does: no setting would help, so none is named.
        LineCase{"NamespaceFlagsRefusedOtherwise", true,
                 "bwrap: Creating new namespace failed: Invalid argument\n", false, false, true,
                 "bubblewrap: Creating new namespace failed: Invalid argument), so the game plays "
                 "without it"},
        LineCase{"AppArmorWithoutTheProfile", true,
                 "bwrap: setting up uid map: Permission denied\n", true, false, true,
                 "bubblewrap: setting up uid map: Permission denied), so the game plays without "
                 "it; AppArmor restricts user namespaces and the game's profile is not in place: "
                 "sudo dpkg-reconfigure hollowgatedos places it"},
        LineCase{"AppArmorWithTheProfileNotLoaded", true,
                 "bwrap: loopback: Failed RTM_NEWADDR: Operation not permitted\n", true, true, true,
                 "bubblewrap: loopback: Failed RTM_NEWADDR: Operation not permitted), so the game "
                 "plays without it; AppArmor restricts user namespaces and the game's profile is "
                 "not loaded: sudo apparmor_parser -r /etc/apparmor.d/hollowgatedos"},
        // A program built or installed elsewhere: the profile names another path,
        // so loading it would not help.
        LineCase{"AppArmorAndAProgramOutsideTheProfile", true,
                 "bwrap: setting up uid map: Permission denied\n", true, true, false,
                 "bubblewrap: setting up uid map: Permission denied), so the game plays without "
                 "it; AppArmor restricts user namespaces here, and the game's AppArmor profile "
                 "allows them only to the installed /usr/games/hollowgatedos"},
        LineCase{"NoBubblewrap", false, "", false, false, false,
                 "/usr/bin/bwrap is missing), so the game plays without it; install bubblewrap "
                 "to have it again"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

}  // namespace
