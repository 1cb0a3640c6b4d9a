#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace hollowgate {

// A process that is being ended, which need not be our child: followed
// through its pidfd where the kernel has them (Linux 5.3 and later), else
// through its entry in /proc. One already gone when it is taken up has
// ended, whatever now has its number.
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

    // Through the pidfd, a signal cannot reach a process that took the number
    // since; the number alone is signalled only where the kernel has no pidfds.
    void kill() const;
    // Ended: gone, or a zombie that only waits to be reaped, every thread of it gone.
    bool ended() const;
    int pidfd() const { return fd_; }

  private:
    EndingProcess(pid_t pid, int fd, bool gone) : pid_(pid), fd_(fd), gone_(gone) {}
    static EndingProcess opened(pid_t pid);

    pid_t pid_;
    int fd_;     // -1: followed through /proc
    bool gone_;  // already reaped when taken up
};

// Waits until every process has ended, signals that interrupt the wait
// included, but no longer than `bound`. True when all have ended.
bool wait_until_ended(std::vector<EndingProcess>& processes, std::chrono::milliseconds bound);

}  // namespace hollowgate
