#pragma once

#include <windows.h>

#include <functional>

#include "launch_message.h"
#include "win32_ptr.h"

namespace hollowgate {

// Keeps the program to one running copy: a named mutex, and a hidden
// message-only window that takes the launches of later copies.
class SingleInstanceGuard {
  public:
    using LaunchHandler = std::function<void(const ForwardedLaunch&)>;

    // Throws ShellError when the running copy does not take the launch.
    SingleInstanceGuard(HINSTANCE instance, LaunchHandler on_launch);
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // This launch was handed to the running copy: end with status 0.
    bool forwarded() const { return forwarded_; }

  private:
    static LRESULT CALLBACK receive(HWND window, UINT message, WPARAM, LPARAM);

    LaunchHandler on_launch_;
    UniqueHandle lock_;  // held, like the receiving window, until the process ends
    bool forwarded_ = false;
};

}  // namespace hollowgate
