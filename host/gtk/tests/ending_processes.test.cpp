/*
 * Checks that waiting for a group of processes lasts until every one has ended, or gives up at its
 * bound. Each test forks children with a known life, wraps their ids in handles made by the test's
 * parameter, waits, and then asks waitpid whether they really ended. The suite runs once for each
 * of two ways to make a handle, with a SIGCHLD handler installed so that a child's end interrupts
 * the wait.
 */
#include "ending_processes.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <functional>
#include <vector>

namespace hollowgate {
namespace {

using namespace std::chrono_literals;

pid_t child_that_lives(std::chrono::milliseconds life) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The nanosecond field has to stay below one second, so whole seconds are split off: 400ms
        // becomes 0 s and 400,000,000 ns, and 60s becomes 60 s and 0 ns.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(life);
        const timespec pause{seconds.count(),
                             static_cast<long>(std::chrono::nanoseconds(life - seconds).count())};
        nanosleep(&pause, nullptr);
        // Leaves without running exit handlers or flushing output buffers copied from the test
        // program.
        _exit(0);
    }
    return pid;
}

// Its first thread ends at once; a second one lives on for `life`, and the
// process ends with it.
pid_t child_whose_thread_outlives_it(std::chrono::milliseconds life) {
    // Static because a lambda that captures nothing is what converts to the plain function pointer
    // pthread_create takes. The child gets its copy at the fork, so the value is set before.
    static std::chrono::milliseconds thread_life;
    thread_life = life;
    const pid_t pid = fork();
    if (pid == 0) {
        pthread_t thread;
        pthread_create(
            &thread, nullptr,
            [](void*) -> void* {
                // All of the life goes into the nanosecond field, so it has to be under a second.
                const timespec pause{
                    0, static_cast<long>(std::chrono::nanoseconds(thread_life).count())};
                nanosleep(&pause, nullptr);
                return nullptr;
            },
            nullptr);
        // The first thread alone, without unwinding through the test's frames.
        syscall(SYS_exit, 0);
    }
    return pid;
}

// Ended and not yet reaped: waitpid finds it at once.
bool has_ended(pid_t pid) {
    // A child still running gives 0. A hit also reaps the child, so asking again about the same
    // one would give false.
    return waitpid(pid, nullptr, WNOHANG) == pid;
}

void reap(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Empty, but needed: with the default action SIGCHLD interrupts nothing, and ignoring it would
// have the kernel reap the children before waitpid could find them.
void on_child(int) {}

using Follow = std::function<EndingProcess(pid_t)>;

class EndingProcesses : public ::testing::TestWithParam<Follow> {
  protected:
    // As GLib's handler does, SIGCHLD interrupts a wait (no SA_RESTART).
    void SetUp() override {
        struct sigaction action {};
        action.sa_handler = on_child;
        sigaction(SIGCHLD, &action, &saved_);
    }
    void TearDown() override { sigaction(SIGCHLD, &saved_, nullptr); }

  private:
    struct sigaction saved_ {};
};

TEST_P(EndingProcesses, AnEarlierEndDoesNotCutTheWaitForALaterOne) {
    // The longer life is handed in first, so the other child's SIGCHLD comes after about 20 ms,
    // with some 380 ms still to wait.
    const pid_t later = child_that_lives(400ms);
    const pid_t sooner = child_that_lives(20ms);
    std::vector<EndingProcess> ending;
    ending.push_back(GetParam()(later));
    ending.push_back(GetParam()(sooner));

    EXPECT_TRUE(wait_until_ended(ending, 10s));
    EXPECT_TRUE(has_ended(later));
    EXPECT_TRUE(has_ended(sooner));
}

TEST_P(EndingProcesses, AProcessWhoseFirstThreadHasEndedIsWaitedForUntilItsLastHas) {
    const pid_t pid = child_whose_thread_outlives_it(400ms);
    std::vector<EndingProcess> ending;
    ending.push_back(GetParam()(pid));

    EXPECT_TRUE(wait_until_ended(ending, 10s));
    EXPECT_TRUE(has_ended(pid));
}

TEST_P(EndingProcesses, KilledOnesAreWaitedFor) {
    // They would live 60 s against a bound of 10 s, so only the kill can make the wait succeed.
    std::vector<pid_t> pids = {child_that_lives(60s), child_that_lives(60s)};
    std::vector<EndingProcess> ending;
    for (const pid_t pid : pids) {
        ending.push_back(GetParam()(pid));
        ending.back().kill();
    }

    EXPECT_TRUE(wait_until_ended(ending, 10s));
    for (const pid_t pid : pids) EXPECT_TRUE(has_ended(pid));
}

TEST_P(EndingProcesses, GivesUpAfterItsBoundOnAProcessThatGoesOn) {
    const pid_t lasting = child_that_lives(60s);
    std::vector<EndingProcess> ending;
    ending.push_back(GetParam()(lasting));

    EXPECT_FALSE(wait_until_ended(ending, 50ms));
    EXPECT_FALSE(has_ended(lasting));
    // Still running after the 50 ms bound, so it is ended here to leave no child behind.
    reap(lasting);
}

INSTANTIATE_TEST_SUITE_P(ThroughEitherHandle, EndingProcesses,
                         ::testing::Values(Follow([](pid_t pid) { return EndingProcess(pid); }),
                                           Follow(EndingProcess::without_pidfd)),
                         [](const auto& info) {
                             // The index follows the order of the values above, so reordering them
                             // would swap the names.
                             return info.index == 0 ? std::string("pidfd") : std::string("proc");
                         });

}  // namespace
}  // namespace hollowgate
