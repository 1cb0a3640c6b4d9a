// The Win32 + WebView2 window shell: the single-instance guard, window "main"
// with its web view, the page served from the page store and the script bridge.
#include <windows.h>
// After windows.h, which they need.
#include <WebView2.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "bridge_message.h"
#include "command_dispatch.h"
#include "dpi_awareness.h"
#include "failure_notice.h"
#include "hresult.h"
#include "identity.h"
#include "process_exit.h"
#include "request_path.h"
#include "shell.h"
#include "single_instance.h"
#include "unresponsive_page.h"
#include "web_view_restarts.h"
#include "web_view_settings.h"
#include "webview2_runtime.h"
#include "wide_text.h"
#include "win32_ptr.h"
#include "window_owner.h"
#ifdef HOLLOWGATE_TEST_PROBE
#include "test_probe.h"
#endif

namespace hollowgate {
namespace {

// A made-up name under .localhost needs no scheme registration, and one fixed
// origin keeps the page's saved record across runs.
constexpr std::wstring_view kPageOrigin = L"http://hollowgatedos.localhost";
constexpr wchar_t kPageFilter[] = L"http://hollowgatedos.localhost/*";
constexpr wchar_t kStartPage[] = L"http://hollowgatedos.localhost/index.html";
constexpr wchar_t kPageHeaders[] = L"Content-Type: text/html; charset=utf-8";
constexpr WORD kIconResource = 32512;
constexpr COREWEBVIEW2_COLOR kBlack{.A = 255, .R = 0, .G = 0, .B = 0};

void check(HRESULT result, std::string_view what) {
    if (FAILED(result)) throw ShellError(describe(what, result));
}

bool is_own_page(const wchar_t* uri) {
    return uri && std::wstring_view(uri).starts_with(std::wstring(kPageOrigin) + L"/");
}

// A COM callback that lives as long as the shell that owns it; its reference
// count is kept for the protocol's sake only.
template <typename Interface, const IID& kIid, typename... Args>
class Callback final : public Interface {
  public:
    explicit Callback(std::function<HRESULT(Args...)> invoke) : invoke_(std::move(invoke)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIid)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return invoke_(args...); }

  private:
    std::function<HRESULT(Args...)> invoke_;
    ULONG references_ = 1;
};

std::wstring user_data_folder() {
    wchar_t* found = nullptr;
    const HRESULT result =
        SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &found);
    const TaskString local_app_data(found);
    if (FAILED(result) || !found) {
        throw ShellError(describe("cannot find the local application-data folder", result));
    }
    return std::wstring(found) + L"\\" + to_utf16(kIdentifier);
}

// Lives on run_shell's stack for as long as the event loop runs.
class Win32Shell {
  public:
    Win32Shell(const AppContext& context, HINSTANCE instance)
        : context_(context), instance_(instance) {}
    Win32Shell(const Win32Shell&) = delete;
    Win32Shell& operator=(const Win32Shell&) = delete;

    int run();

  private:
    void create_main_window();
    void switch_to_fullscreen();
    void follow_monitor();
    void follow_size(WPARAM kind);
    void bring_to_front();
    void fit_web_view();
    void focus_web_view();
    void fail_while_running(std::string why);
    void create_controller();
    HRESULT on_environment_created(HRESULT result, ICoreWebView2Environment* environment);
    HRESULT on_controller_created(HRESULT result, ICoreWebView2Controller* controller);
    HRESULT on_script_added(HRESULT result, LPCWSTR);
    HRESULT on_resource_requested(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args);
    HRESULT on_web_message(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args);
    HRESULT on_navigation_starting(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args);
    HRESULT on_navigation_completed(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*);
    HRESULT on_new_window_requested(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args);
    HRESULT on_process_failed(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args);
    HRESULT on_accelerator_key(ICoreWebView2Controller*,
                               ICoreWebView2AcceleratorKeyPressedEventArgs* args);
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam);

    // An event handler of the shell, as the web view calls it: nothing runs
    // once the game is failing, and a failure inside ends the game from the
    // message loop rather than from inside the web view's call.
    template <typename... Args>
    std::function<HRESULT(Args...)> handler(HRESULT (Win32Shell::*method)(Args...)) {
        return [this, method](Args... args) -> HRESULT {
            if (failure_) return S_OK;
            try {
                return (this->*method)(args...);
            } catch (const ShellError& error) {
                fail_while_running(error.what());
                return S_OK;
            }
        };
    }

    const AppContext& context_;
    HINSTANCE instance_;
    HWND main_window_ = nullptr;  // never destroyed: every exit is immediate
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> web_view_;
    bool web_view_visible_ = false;
    WebViewRestarts web_view_restarts_;
    UnresponsivePage unresponsive_page_;
    std::optional<std::string> failure_;

    Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
             IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
             ICoreWebView2Environment*>
        environment_created_{handler(&Win32Shell::on_environment_created)};
    Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
             IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
             ICoreWebView2Controller*>
        controller_created_{handler(&Win32Shell::on_controller_created)};
    Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
             IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>
        script_added_{handler(&Win32Shell::on_script_added)};
    Callback<ICoreWebView2WebResourceRequestedEventHandler,
             IID_ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
             ICoreWebView2WebResourceRequestedEventArgs*>
        resource_requested_{handler(&Win32Shell::on_resource_requested)};
    Callback<ICoreWebView2WebMessageReceivedEventHandler,
             IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
             ICoreWebView2WebMessageReceivedEventArgs*>
        web_message_{handler(&Win32Shell::on_web_message)};
    Callback<ICoreWebView2NavigationStartingEventHandler,
             IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
             ICoreWebView2NavigationStartingEventArgs*>
        navigation_starting_{handler(&Win32Shell::on_navigation_starting)};
    Callback<ICoreWebView2NavigationCompletedEventHandler,
             IID_ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
             ICoreWebView2NavigationCompletedEventArgs*>
        navigation_completed_{handler(&Win32Shell::on_navigation_completed)};
    Callback<ICoreWebView2NewWindowRequestedEventHandler,
             IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
             ICoreWebView2NewWindowRequestedEventArgs*>
        new_window_requested_{handler(&Win32Shell::on_new_window_requested)};
    Callback<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
             ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>
        process_failed_{handler(&Win32Shell::on_process_failed)};
    Callback<ICoreWebView2AcceleratorKeyPressedEventHandler,
             IID_ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
             ICoreWebView2AcceleratorKeyPressedEventArgs*>
        accelerator_key_{handler(&Win32Shell::on_accelerator_key)};
};

int Win32Shell::run() {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) throw ShellError(describe("cannot start COM", com));

    // The directory and the arguments of a forwarded launch are not used.
    const SingleInstanceGuard guard(instance_,
                                    [this]([[maybe_unused]] const ForwardedLaunch& launch) {
#ifdef HOLLOWGATE_TEST_PROBE
                                        report_forwarded_launch(launch);
#endif
                                        bring_to_front();
                                    });
    if (guard.forwarded()) return EXIT_SUCCESS;

    require_webview2_runtime();
    const std::wstring data_folder = user_data_folder();
    create_main_window();
    // The loader finds the runtime (and honours the runtime's policies and
    // variables); the environment arrives later, through the event loop.
    const HRESULT started = CreateCoreWebView2EnvironmentWithOptions(
        nullptr, data_folder.c_str(), nullptr, &environment_created_);
    if (FAILED(started)) throw ShellError(describe("the WebView2 runtime did not start", started));

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (failure_) throw ShellError(*failure_);
    return static_cast<int>(message.wParam);
}

void Win32Shell::create_main_window() {
    const WindowDescription& description = context_.window;
    const std::wstring class_name = to_utf16(kIdentifier) + L"-main";
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance_;
    window_class.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(kIconResource));
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = class_name.c_str();
    if (!RegisterClassExW(&window_class)) throw ShellError("cannot register the window class");

    main_window_ =
        CreateWindowExW(0, class_name.c_str(), to_utf16(description.title).c_str(),
                        WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, description.width,
                        description.height, nullptr, nullptr, instance_, this);
    if (!main_window_) {
        throw ShellError("cannot create window " + std::string(description.label) + " (error " +
                         std::to_string(GetLastError()) + ")");
    }
    ShowWindow(main_window_, SW_SHOWNORMAL);
    // Described as 800 × 600 but always played fullscreen, from right after creation.
    switch_to_fullscreen();
#ifdef HOLLOWGATE_TEST_PROBE
    report_window_dpi(main_window_);
#endif
}

// Borderless fullscreen: a pop-up window covering its monitor.
void Win32Shell::switch_to_fullscreen() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(main_window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
        throw ShellError("cannot find the window's monitor");
    }
    // No caption and no frame; still a window that the taskbar can minimise,
    // restore and close.
    SetWindowLongPtrW(main_window_, GWL_STYLE,
                      WS_POPUP | WS_VISIBLE | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    const RECT& area = monitor.rcMonitor;
    if (!SetWindowPos(main_window_, HWND_TOP, area.left, area.top, area.right - area.left,
                      area.bottom - area.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER)) {
        throw ShellError("cannot switch the window to fullscreen");
    }
}

// The screen's size or scale changed: cover the monitor again, in its new pixels.
void Win32Shell::follow_monitor() {
    if (!main_window_ || failure_ || IsIconic(main_window_)) return;
    try {
        switch_to_fullscreen();
    } catch (const ShellError& error) {
        fail_while_running(error.what());
    }
}

// A minimised game is hidden from the web view too, which then throttles the
// page; restored, it is shown and fitted again.
void Win32Shell::follow_size(WPARAM kind) {
    if (!controller_) return;
    const bool visible = kind != SIZE_MINIMIZED;
    if (visible != web_view_visible_) {
        controller_->put_IsVisible(visible);
        web_view_visible_ = visible;
    }
    if (visible) fit_web_view();
}

// A launch handed over before the window exists changes nothing.
void Win32Shell::bring_to_front() {
    if (!main_window_ || failure_) return;
    if (IsIconic(main_window_)) ShowWindow(main_window_, SW_RESTORE);
    SetForegroundWindow(main_window_);
    focus_web_view();
}

void Win32Shell::fit_web_view() {
    if (!controller_) return;
    RECT area{};
    GetClientRect(main_window_, &area);
    controller_->put_Bounds(area);
}

// The game is played with the keyboard alone: the keys must reach the page
// without a click. The web view takes the focus only once it shows a page.
void Win32Shell::focus_web_view() {
    if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

// A failure inside a web view event must not be reported from there: a
// message box's own message loop would call back into the web view. The
// window goes, the web view is closed, and run() reports the failure once
// the message loop has ended.
void Win32Shell::fail_while_running(std::string why) {
    if (failure_) return;
    failure_ = std::move(why);
    ShowWindow(main_window_, SW_HIDE);
    if (controller_) {
        controller_->Close();
        controller_ = {};
    }
    PostQuitMessage(kStartupFailure);
}

// Black from the first frame, like the window behind it and the console:
// runtimes that take controller options get the colour before they draw.
void Win32Shell::create_controller() {
    const auto with_options =
        environment_.query<ICoreWebView2Environment10>(IID_ICoreWebView2Environment10);
    ComPtr<ICoreWebView2ControllerOptions> options;
    if (with_options &&
        SUCCEEDED(with_options->CreateCoreWebView2ControllerOptions(options.put()))) {
        const auto early_background =
            options.query<ICoreWebView2ControllerOptions3>(IID_ICoreWebView2ControllerOptions3);
        if (early_background && SUCCEEDED(early_background->put_DefaultBackgroundColor(kBlack))) {
            check(with_options->CreateCoreWebView2ControllerWithOptions(main_window_, options.get(),
                                                                        &controller_created_),
                  "the web view could not be created");
            return;
        }
    }
    check(environment_->CreateCoreWebView2Controller(main_window_, &controller_created_),
          "the web view could not be created");
}

HRESULT Win32Shell::on_environment_created(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || !environment) {
        throw ShellError(describe("the WebView2 environment could not be created",
                                  FAILED(result) ? result : E_POINTER));
    }
    environment_ = ComPtr<ICoreWebView2Environment>::borrowed(environment);
    create_controller();
    return S_OK;
}

HRESULT Win32Shell::on_controller_created(HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || !controller) {
        throw ShellError(
            describe("the web view could not be created", FAILED(result) ? result : E_POINTER));
    }
    controller_ = ComPtr<ICoreWebView2Controller>::borrowed(controller);
    // Runtimes without controller options still turn black before the page loads.
    if (auto with_background =
            controller_.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
        with_background->put_DefaultBackgroundColor(kBlack);
    }
    fit_web_view();
    check(controller_->get_CoreWebView2(web_view_.put()), "the web view has no page view");
    configure_web_view_settings(*web_view_.get());

    EventRegistrationToken token{};
    check(web_view_->add_WebResourceRequested(&resource_requested_, &token),
          "cannot serve the page");
    check(web_view_->AddWebResourceRequestedFilter(kPageFilter,
                                                   COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL),
          "cannot serve the page");
    check(web_view_->add_WebMessageReceived(&web_message_, &token), "cannot connect the bridge");
    check(web_view_->add_NavigationStarting(&navigation_starting_, &token),
          "cannot watch navigation");
    check(web_view_->add_NavigationCompleted(&navigation_completed_, &token),
          "cannot watch navigation");
    check(web_view_->add_NewWindowRequested(&new_window_requested_, &token),
          "cannot refuse new windows");
    check(web_view_->add_ProcessFailed(&process_failed_, &token), "cannot watch the web view");
    check(controller_->add_AcceleratorKeyPressed(&accelerator_key_, &token),
          "cannot watch the keyboard");
    // The page is opened once the bridge is sure to be there before its scripts.
    check(web_view_->AddScriptToExecuteOnDocumentCreated(to_utf16(context_.bridge_script).c_str(),
                                                         &script_added_),
          "cannot add the bridge script");
    web_view_visible_ = !IsIconic(main_window_);
    check(controller_->put_IsVisible(web_view_visible_), "cannot show the web view");
    return S_OK;
}

HRESULT Win32Shell::on_script_added(HRESULT result, LPCWSTR) {
    check(result, "cannot add the bridge script");
    check(web_view_->Navigate(kStartPage), "cannot open the page");
    return S_OK;
}

HRESULT Win32Shell::on_resource_requested(ICoreWebView2*,
                                          ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    HRESULT result = args->get_Request(request.put());
    if (FAILED(result)) return result;
    wchar_t* uri = nullptr;
    result = request->get_Uri(&uri);
    const TaskString owned_uri(uri);
    if (FAILED(result)) return result;

    const std::optional<std::string> page = context_.pages.lookup(path_of_url(to_utf8(uri)));
    ComPtr<IStream> content;
    if (page) {
        *content.put() = SHCreateMemStream(reinterpret_cast<const BYTE*>(page->data()),
                                           static_cast<UINT>(page->size()));
        if (!content) return E_OUTOFMEMORY;
    }
    ComPtr<ICoreWebView2WebResourceResponse> response;
    result = environment_->CreateWebResourceResponse(
        content.get(), page ? 200 : 404, page ? L"OK" : L"Not Found", kPageHeaders, response.put());
    if (FAILED(result)) return result;
    return args->put_Response(response.get());
}

HRESULT Win32Shell::on_web_message(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
    wchar_t* source = nullptr;
    const HRESULT source_result = args->get_Source(&source);
    const TaskString owned_source(source);
    // Only the game's own page may send host commands.
    if (FAILED(source_result) || !is_own_page(source)) return S_OK;
    wchar_t* text = nullptr;
    const HRESULT text_result = args->TryGetWebMessageAsString(&text);
    const TaskString owned_text(text);
    if (FAILED(text_result) || !text) return S_OK;

    const std::optional<BridgeCall> call = parse_bridge_call(to_utf8(text));
    if (!call) return S_OK;
    const std::string rejection = run_page_command(call->name);
    return web_view_->PostWebMessageAsString(
        to_utf16(bridge_rejection(call->id, rejection)).c_str());
}

// The window shows the game and nothing else.
HRESULT Win32Shell::on_navigation_starting(ICoreWebView2*,
                                           ICoreWebView2NavigationStartingEventArgs* args) {
    wchar_t* uri = nullptr;
    const HRESULT result = args->get_Uri(&uri);
    const TaskString owned_uri(uri);
    if (FAILED(result) || !is_own_page(uri)) return args->put_Cancel(TRUE);
    return S_OK;
}

HRESULT Win32Shell::on_navigation_completed(ICoreWebView2*,
                                            ICoreWebView2NavigationCompletedEventArgs*) {
    focus_web_view();
    return S_OK;
}

// A page that asks for a window of its own gets none: handled, with no window given.
HRESULT Win32Shell::on_new_window_requested(ICoreWebView2*,
                                            ICoreWebView2NewWindowRequestedEventArgs* args) {
    return args->put_Handled(TRUE);
}

// A page process that dies is started again once (see WebViewRestarts); a
// busy one is waited for (see UnresponsivePage); the runtime brings its other
// helper processes back by itself.
HRESULT Win32Shell::on_process_failed(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    check(args->get_ProcessFailedKind(&kind), "cannot tell which web view process failed");
    switch (kind) {
        case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
            // The web view is gone with it; there is nothing left to reload.
            throw ShellError("the web view's browser process ended");
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
            if (!web_view_restarts_.restart_allowed(WebViewRestarts::Clock::now())) {
                throw ShellError(std::string(kWebViewGaveUp));
            }
            check(web_view_->Reload(), "cannot load the page again");
            return S_OK;
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
            if (unresponsive_page_.reload_due(UnresponsivePage::Clock::now())) {
                check(web_view_->Reload(), "cannot load the page again");
            }
            return S_OK;
        default:
            return S_OK;
    }
}

// The page holds the keyboard, so Alt+F4 reaches the web view rather than the
// window: it closes the game as the window's close request does.
HRESULT Win32Shell::on_accelerator_key(ICoreWebView2Controller*,
                                       ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    UINT key = 0;
    if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) return S_OK;
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN || key != VK_F4) return S_OK;
    check(args->put_Handled(TRUE), "cannot take Alt+F4");
    PostMessageW(main_window_, WM_CLOSE, 0, 0);
    return S_OK;
}

LRESULT CALLBACK Win32Shell::window_procedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
    Win32Shell* shell = window_owner<Win32Shell>(window, message, lparam);
    switch (message) {
        case WM_CLOSE:
            exit_now();
        case WM_SIZE:
            if (shell) shell->follow_size(wparam);
            return 0;
        case WM_MOVE:
            if (shell && shell->controller_)
                shell->controller_->NotifyParentWindowPositionChanged();
            return 0;
        case WM_DPICHANGED:
        case WM_DISPLAYCHANGE:
            if (shell) shell->follow_monitor();
            return 0;
        case WM_ACTIVATE: {
            const LRESULT result = DefWindowProcW(window, message, wparam, lparam);
            if (shell && LOWORD(wparam) != WA_INACTIVE) shell->focus_web_view();
            return result;
        }
        case WM_SETFOCUS:
            if (shell) shell->focus_web_view();
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

std::string shell_bridge_script() {
    return R"((() => {
  const webview = window.chrome.webview;
  const pending = new Map();
  let lastCall = 0;
  webview.addEventListener("message", (event) => {
    const text = String(event.data);
    const colon = text.indexOf(":");
    const id = Number(text.slice(0, colon));
    const reject = pending.get(id);
    if (!reject) return;
    pending.delete(id);
    reject(new Error(text.slice(colon + 1)));
  });
  Object.defineProperty(window, "hostBridge", {
    value: Object.freeze({
      invoke: (name) => new Promise((resolve, reject) => {
        lastCall += 1;
        pending.set(lastCall, reject);
        webview.postMessage(`${lastCall}:${String(name)}`);
      }),
    }),
  });
})();
)";
}

int run_shell(const AppContext& context, int, char**) {
    report_failures_where_the_player_sees_them();
    become_per_monitor_dpi_aware();
    Win32Shell shell(context, GetModuleHandleW(nullptr));
    return shell.run();
}

}  // namespace hollowgate
