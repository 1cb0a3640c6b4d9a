#pragma once

#include <windows.h>

namespace hollowgate {

// The object a window procedure serves: handed over as CreateWindowExW's last
// argument and kept in the window from WM_NCCREATE on. Null before that.
template <typename Owner>
Owner* window_owner(HWND window, UINT message, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace hollowgate
