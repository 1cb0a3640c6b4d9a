#include "sandbox_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hollowgate::SandboxFailure;

constexpr const char* kNoNamespaces =
    "bwrap: No permissions to create new namespace, likely because the kernel does not allow "
    "non-privileged user namespaces. On e.g. debian this can be enabled with 'sysctl "
    "kernel.unprivileged_userns_clone=1'.\n";

struct LineCase {
    const char* name;
    SandboxFailure failure;
    std::string expected;
};

class SandboxOffLine : public testing::TestWithParam<LineCase> {};

TEST_P(SandboxOffLine, SaysWhyAndHowToGetItBack) {
    EXPECT_EQ(hollowgate::sandbox_off_line(GetParam().failure), GetParam().expected);
}

const std::string kStart = "hollowgatedos: the web sandbox cannot start here (";

INSTANTIATE_TEST_SUITE_P(
    Causes, SandboxOffLine,
    testing::Values(
        LineCase{"KernelRefusesUserNamespaces",
                 {.bubblewrap_found = true,
                  .bubblewrap_said = kNoNamespaces,
                  .apparmor_restricts_user_namespaces = false,
                  .apparmor_profile_installed = false},
                 kStart + "bubblewrap: No permissions to create new namespace), so the game plays "
                          "without it; the kernel refuses this user new user namespaces: allowing "
                          "them (sysctl user.max_user_namespaces, "
                          "kernel.unprivileged_userns_clone) gives it back"},
        LineCase{"AppArmorWithoutTheProfile",
                 {.bubblewrap_found = true,
                  .bubblewrap_said = "bwrap: setting up uid map: Permission denied\n",
                  .apparmor_restricts_user_namespaces = true,
                  .apparmor_profile_installed = false},
                 kStart + "bubblewrap: setting up uid map: Permission denied), so the game plays "
                          "without it; AppArmor restricts user namespaces here: the game's Debian "
                          "package brings an AppArmor profile that allows them"},
        LineCase{
            "AppArmorWithTheProfileNotLoaded",
            {.bubblewrap_found = true,
             .bubblewrap_said = "bwrap: loopback: Failed RTM_NEWADDR: Operation not permitted\n",
             .apparmor_restricts_user_namespaces = true,
             .apparmor_profile_installed = true},
            kStart + "bubblewrap: loopback: Failed RTM_NEWADDR: Operation not permitted), so "
                     "the game plays without it; AppArmor restricts user namespaces and the "
                     "game's profile is not loaded: sudo apparmor_parser -r "
                     "/etc/apparmor.d/hollowgatedos"},
        LineCase{"NoBubblewrap",
                 {.bubblewrap_found = false,
                  .bubblewrap_said = {},
                  .apparmor_restricts_user_namespaces = false,
                  .apparmor_profile_installed = false},
                 kStart + "/usr/bin/bwrap is missing), so the game plays without it; install "
                          "bubblewrap to have it again"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

}  // namespace
