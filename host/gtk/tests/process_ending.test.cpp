#include "process_ending.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace hollowgate {
namespace {

using namespace std::chrono_literals;

pid_t child_that_lives(std::chrono::milliseconds life) {
    const pid_t pid = fork();
    if (pid == 0) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(life);
        const timespec pause{seconds.count(),
                             static_cast<long>(std::chrono::nanoseconds(life - seconds).count())};
        nanosleep(&pause, nullptr);
        _exit(0);
    }
    return pid;
}

// Its first thread ends at once; a second one lives on for `life`, and the
// process ends with it.
pid_t child_whose_thread_outlives_it(std::chrono::milliseconds life) {
    static std::chrono::milliseconds thread_life;
    thread_life = life;
    const pid_t pid = fork();
    if (pid == 0) {
        pthread_t thread;
        pthread_create(
            &thread, nullptr,
            [](void*) -> void* {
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
    return waitpid(pid, nullptr, WNOHANG) == pid;
}

// A signal sent is delivered a moment later.
bool ends_within(pid_t pid, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    do {
        if (has_ended(pid)) return true;
        const timespec pause{0, 2'000'000};
        nanosleep(&pause, nullptr);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

void reap(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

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
    reap(lasting);
}

INSTANTIATE_TEST_SUITE_P(ThroughEitherHandle, EndingProcesses,
                         ::testing::Values(Follow([](pid_t pid) { return EndingProcess(pid); }),
                                           Follow(EndingProcess::without_pidfd)),
                         [](const auto& info) {
                             return info.index == 0 ? std::string("pidfd") : std::string("proc");
                         });

// What became of a process that took an ended one's number, as the helper
// below reports it in its exit status.
enum Stranger {
    kSpared = 0,
    kKilled = 10,
    kWaitedFor = 11,
    kNumberNotTaken = 12,
    kNoNamespace = 77
};

// Gives the next process forked the number `pid`, which must be free.
bool next_process_takes(pid_t pid) {
    std::ofstream last("/proc/sys/kernel/ns_last_pid");
    last << pid - 1;
    last.close();
    return static_cast<bool>(last);
}

// In a PID namespace of its own, where numbers can be handed out again at
// will: a process ends and is reaped, before or after it is taken up, a
// stranger takes its number, and the ended one is killed and waited for.
Stranger stranger_after(bool taken_up_before_its_end) {
    const pid_t ended = child_that_lives(60s);
    std::vector<EndingProcess> ending;
    if (taken_up_before_its_end) ending.emplace_back(ended);
    reap(ended);
    if (!taken_up_before_its_end) ending.emplace_back(ended);
    if (!next_process_takes(ended)) return kNumberNotTaken;
    const pid_t stranger = child_that_lives(60s);
    if (stranger != ended) return kNumberNotTaken;

    ending.back().kill();
    const bool waited_in_vain = !wait_until_ended(ending, 200ms);
    const Stranger outcome = ends_within(stranger, 200ms) ? kKilled
                             : waited_in_vain             ? kWaitedFor
                                                          : kSpared;
    reap(stranger);
    return outcome;
}

// Runs `stranger_after` as the first process of a new PID namespace (and a
// user namespace of its own where this is not root), and returns its status.
int in_a_pid_namespace(bool taken_up_before_its_end) {
    const pid_t helper = fork();
    if (helper == 0) {
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWPID | (uid == 0 ? 0 : CLONE_NEWUSER)) != 0) _exit(kNoNamespace);
        if (uid != 0) {
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        const pid_t first = fork();
        if (first == 0) _exit(stranger_after(taken_up_before_its_end));
        int status = 0;
        waitpid(first, &status, 0);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    int status = 0;
    waitpid(helper, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(AnEndedProcess, IsNeverConfusedWithOneThatTookItsNumber) {
    const struct {
        const char* when;
        bool taken_up_before_its_end;
    } cases[] = {
        {"ended after it was taken up", true},
        {"ended and reaped before it was taken up", false},
    };
    for (const auto& each : cases) {
        const int outcome = in_a_pid_namespace(each.taken_up_before_its_end);
        if (outcome == kNoNamespace) GTEST_SKIP() << "no PID namespace can be made here";
        EXPECT_EQ(outcome, kSpared)
            << each.when << " (10: the stranger was killed, 11: waited for)";
    }
}

}  // namespace
}  // namespace hollowgate
