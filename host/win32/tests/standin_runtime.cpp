// Stands in for the WebView2 runtime's client library in tests under wine.
// HOLLOWGATE_STANDIN_MODE chooses what it does with the host's call:
//   pending (the default)  accepts it and never completes: the window stays up
//   refuse                 answers it with E_FAIL
//   fail-later             completes it through the event loop with E_ACCESSDENIED
//   no-web-view            completes it with an environment that creates no web view
// Each call is reported on standard error as one line.
#include <windows.h>

#include <string>

#include "webview2.h"

namespace {

using hollowgate::webview2::Controller;
using hollowgate::webview2::ControllerCompletedHandler;
using hollowgate::webview2::Environment;
using hollowgate::webview2::EnvironmentCompletedHandler;

class RefusingEnvironment final : public Environment {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent,
                                                           ControllerCompletedHandler*) override {
        say("stand-in runtime: web view asked for window " +
            std::to_string(IsWindow(parent) ? 1 : 0));
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR,
                                                        IUnknown**) override {
        return E_NOTIMPL;
    }

    static void say(const std::string& line) {
        const std::string text = line + "\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                  &written, nullptr);
    }
};

RefusingEnvironment environment;
EnvironmentCompletedHandler* waiting = nullptr;
bool complete_with_environment = false;

std::string utf8(PCWSTR text) {
    if (!text) return "(none)";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::string mode() {
    char value[32] = "";
    GetEnvironmentVariableA("HOLLOWGATE_STANDIN_MODE", value, sizeof value);
    return value;
}

void CALLBACK complete(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (complete_with_environment) {
        waiting->Invoke(S_OK, &environment);
    } else {
        waiting->Invoke(E_ACCESSDENIED, nullptr);
    }
    waiting->Release();
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool check_running_instance, int runtime_type,
                                                PCWSTR user_data_folder, IUnknown* options,
                                                EnvironmentCompletedHandler* handler) {
    RefusingEnvironment::say(
        "stand-in runtime: called with checkRunningInstance=" +
        std::to_string(check_running_instance) + " runtimeType=" + std::to_string(runtime_type) +
        " userDataFolder=" + utf8(user_data_folder) + " options=" + (options ? "given" : "none") +
        " handler=" + (handler ? "given" : "none"));
    const std::string chosen = mode();
    if (chosen == "refuse") return E_FAIL;
    if (chosen == "fail-later" || chosen == "no-web-view") {
        complete_with_environment = chosen == "no-web-view";
        waiting = handler;
        waiting->AddRef();
        SetTimer(nullptr, 0, 20, complete);
    }
    return S_OK;
}
