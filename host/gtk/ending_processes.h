#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace hollowgate {

// A process that is being ended, which need not be our child: followed
// through its pidfd where the kernel has them (Linux 5.3 and later), else
// through its entry in /proc.
class EndingProcess {
  public:
    explicit EndingProcess(pid_t pid);
    // Followed through /proc alone, as on a kernel without pidfds.
    static EndingProcess without_pidfd(pid_t pid);
    EndingProcess(EndingProcess&& other) noexcept;
    EndingProcess& operator=(EndingProcess&& other) noexcept;
    EndingProcess(const EndingProcess&) = delete;
    EndingProcess& operator=(const EndingProcess&) = delete;
    ~EndingProcess();

    // Through the pidfd, a signal cannot reach a process that took the number since.
    void kill() const;
    // Ended: gone, or a zombie that only waits to be reaped, every thread of it gone.
    bool ended() const;
    int pidfd() const { return fd_; }

  private:
    EndingProcess(pid_t pid, int fd) : pid_(pid), fd_(fd) {}

    pid_t pid_;
    int fd_;
};

// Waits until every process has ended, signals that interrupt the wait
// included, but no longer than `bound`. True when all have ended.
bool wait_until_ended(std::vector<EndingProcess>& processes, std::chrono::milliseconds bound);

}  // namespace hollowgate
