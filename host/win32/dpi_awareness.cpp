#include "dpi_awareness.h"

#include <windows.h>

namespace hollowgate {
namespace {

// DPI_AWARENESS_CONTEXT values: Windows 10 1703 and later know V2, 1607 V1.
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
const HANDLE kPerMonitorAware = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));

using SetAwarenessContext = BOOL(WINAPI*)(HANDLE);

}  // namespace

void become_per_monitor_dpi_aware() {
    // Looked up, not linked: Windows before 10 do not have it.
    const auto set_context = reinterpret_cast<SetAwarenessContext>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (set_context && (set_context(kPerMonitorAwareV2) || set_context(kPerMonitorAware))) return;
    SetProcessDPIAware();
}

}  // namespace hollowgate
