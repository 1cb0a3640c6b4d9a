/*
 * Turns a later launch into a message to the copy already running. The constructor creates the
 * named mutex, learns from the error code whether that name existed, then either forwards its
 * directory and arguments through WM_COPYDATA or opens a message-only window. Both sides derive
 * the window's class and title from kIdentifier, which is how the sender finds it. In the running
 * copy, receive decodes the message and calls the stored handler, so the thread that built the
 * guard must keep pumping messages.
 */
#include "single_instance.h"

#include <shellapi.h>

#include <string>
#include <vector>

#include "identity.h"
#include "shell.h"
#include "wide_text.h"
#include "window_owner.h"

namespace hollowgate {
namespace {

// Far above a busy copy's answer; a hung copy must not hold this launch.
constexpr UINT kSendTimeoutMs = 5000;

std::vector<std::string> command_line_arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words) return arguments;
    // Word 0, the program's own name, is kept, so the receiver gets it too.
    for (int i = 0; i < count; ++i) arguments.push_back(to_utf8(words[i]));
    LocalFree(words);
    return arguments;
}

// Sent as the empty string when it cannot be read or is not valid Unicode.
std::string working_directory() {
    // With no buffer the call returns the size including the terminating null; the second call
    // returns the length without it, and resize drops the extra character.
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring directory(size, L'\0');
    directory.resize(GetCurrentDirectoryW(size, directory.data()));
    return to_utf8_strictly(directory).value_or(std::string());
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(HINSTANCE instance, LaunchHandler on_launch)
    : on_launch_(std::move(on_launch)) {
    const InstanceNames names = instance_names(kIdentifier);
    const std::wstring window_class = to_utf16(names.window_class);
    const std::wstring window_title = to_utf16(names.window_title);

    lock_.reset(CreateMutexW(nullptr, TRUE, to_utf16(names.lock).c_str()));
    // Read at once, before another call can replace the error code. An existing mutex still yields
    // a valid handle, so only this code tells the two cases apart.
    const bool already_running = GetLastError() == ERROR_ALREADY_EXISTS;
    if (!lock_) throw ShellError("cannot create the instance lock");

    if (already_running) {
        HWND running =
            FindWindowExW(HWND_MESSAGE, nullptr, window_class.c_str(), window_title.c_str());
        // A lock without a receiving window: play as an independent copy.
        if (!running) return;
        // Lets the running copy take the foreground this launch was given.
        DWORD process = 0;
        GetWindowThreadProcessId(running, &process);
        // Must come before the message, as the handler runs while the send is still waiting.
        AllowSetForegroundWindow(process);
        const std::string payload =
            encode_launch_payload(working_directory(), command_line_arguments());
        COPYDATASTRUCT data{.dwData = kLaunchMessageTag,
                            .cbData = static_cast<DWORD>(payload.size()),
                            .lpData = const_cast<char*>(payload.data())};
        DWORD_PTR answer = 0;
        // The send is synchronous because payload must stay alive while the other copy reads it.
        // Time spent in that copy's handler counts towards the timeout.
        if (!SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                 SMTO_BLOCK | SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer)) {
            throw ShellError("the running copy of hollowgatedos does not answer");
        }
        forwarded_ = true;
        return;
    }

    WNDCLASSEXW receiving{};
    receiving.cbSize = sizeof receiving;
    receiving.lpfnWndProc = receive;
    receiving.hInstance = instance;
    receiving.lpszClassName = window_class.c_str();
    if (!RegisterClassExW(&receiving)) throw ShellError("cannot register the receiving window");
    // The window is given this guard's address, so the guard must stay where it was built.
    HWND window = CreateWindowExW(0, window_class.c_str(), window_title.c_str(), 0, 0, 0, 0, 0,
                                  HWND_MESSAGE, nullptr, instance, this);
    if (!window) throw ShellError("cannot create the receiving window");
}

LRESULT CALLBACK SingleInstanceGuard::receive(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
    auto* guard = window_owner<SingleInstanceGuard>(window, message, lparam);
    if (message != WM_COPYDATA) return DefWindowProcW(window, message, wparam, lparam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (guard && data && data->dwData == kLaunchMessageTag) {
        // The bytes are valid only while this message is being handled. A null lpData gives an
        // empty view, whatever cbData says.
        const std::string_view bytes(static_cast<const char*>(data->lpData),
                                     data->lpData ? data->cbData : 0);
        guard->on_launch_(decode_launch_payload(bytes));
    }
    return TRUE;
}

}  // namespace hollowgate
