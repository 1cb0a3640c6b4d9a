/*
 * Pins down that dispatch_command ends the program for the exact name "exit_app" and answers near
 * misses with a rejection instead.
 */
#include "command_dispatch.h"

#include <gtest/gtest.h>

namespace {

using hollowgate::dispatch_command;

TEST(CommandDispatch, ExitAppEndsTheProgram) {
    const auto outcome = dispatch_command("exit_app");
    EXPECT_TRUE(outcome.exit);
    EXPECT_TRUE(outcome.rejection.empty());
}

TEST(CommandDispatch, EveryOtherNameIsRejectedQuotingTheNameAsSent) {
    // The explicit length 10 keeps the NUL and the "x" after it, so a comparison that stopped at
    // the NUL would wrongly match exit_app.
    const std::string names[] = {"Exit_App",   "EXIT_APP",   "exit_app ",
                                 " exit_app",  "exit",       "exit_ap",
                                 "",           "exit_app\n", std::string("exit_app\0x", 10),
                                 "caf\xC3\xA9"};
    for (const std::string& name : names) {
        const auto outcome = dispatch_command(name);
        EXPECT_FALSE(outcome.exit) << name;
        EXPECT_EQ(outcome.rejection, "Command " + name + " not found");
    }
}

}  // namespace
