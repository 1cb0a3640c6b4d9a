// The Win32 + WebView2 window shell: the single-instance guard, window "main"
// with its web view, the page served from the page store and the script bridge.
#include <windows.h>
// After windows.h, which they need.
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bridge_message.h"
#include "command_dispatch.h"
#include "dpi_awareness.h"
#include "failure_notice.h"
#include "identity.h"
#include "process_exit.h"
#include "request_path.h"
#include "runtime_locator.h"
#include "shell.h"
#include "single_instance.h"
#include "web_view_restarts.h"
#include "webview2.h"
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
constexpr webview2::Color kBlack{.a = 255, .r = 0, .g = 0, .b = 0};

std::string describe(std::string_view what, HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return std::string(what) + " (" + code + ")";
}

// Once the event loop runs there is no caller to throw to.
[[noreturn]] void fail_while_running(std::string_view why) {
    fail("failed to run app: " + std::string(why));
}

void check(HRESULT result, std::string_view what) {
    if (FAILED(result)) fail_while_running(describe(what, result));
}

bool is_own_page(const wchar_t* uri) {
    return uri && std::wstring_view(uri).starts_with(std::wstring(kPageOrigin) + L"/");
}

// A COM callback that lives as long as the shell that owns it; its reference
// count is kept for the protocol's sake only.
template <typename Interface, typename... Args>
class Callback final : public Interface {
  public:
    explicit Callback(std::function<HRESULT(Args...)> invoke) : invoke_(std::move(invoke)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Interface::kIid)) {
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
    // The vendor's loader lets this variable choose the folder; so does this one.
    const DWORD size = GetEnvironmentVariableW(L"WEBVIEW2_USER_DATA_FOLDER", nullptr, 0);
    if (size > 1) {
        std::wstring folder(size, L'\0');
        folder.resize(GetEnvironmentVariableW(L"WEBVIEW2_USER_DATA_FOLDER", folder.data(), size));
        return folder;
    }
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
    void bring_to_front();
    void fit_web_view();
    void focus_web_view();
    HRESULT on_environment_created(HRESULT result, webview2::Environment* environment);
    HRESULT on_controller_created(HRESULT result, webview2::Controller* controller);
    void configure_settings();
    HRESULT on_script_added(HRESULT result);
    HRESULT on_resource_requested(webview2::WebResourceRequestedEventArgs* args);
    HRESULT on_web_message(webview2::WebMessageReceivedEventArgs* args);
    HRESULT on_navigation_starting(webview2::NavigationStartingEventArgs* args);
    HRESULT on_process_failed(webview2::ProcessFailedEventArgs* args);
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam);

    const AppContext& context_;
    HINSTANCE instance_;
    HWND main_window_ = nullptr;  // never destroyed: every exit is immediate
    ComPtr<webview2::Environment> environment_;
    ComPtr<webview2::Controller> controller_;
    ComPtr<webview2::WebView> web_view_;
    WebViewRestarts web_view_restarts_;

    Callback<webview2::EnvironmentCompletedHandler, HRESULT, webview2::Environment*>
        environment_created_{[this](HRESULT result, webview2::Environment* environment) {
            return on_environment_created(result, environment);
        }};
    Callback<webview2::ControllerCompletedHandler, HRESULT, webview2::Controller*>
        controller_created_{[this](HRESULT result, webview2::Controller* controller) {
            return on_controller_created(result, controller);
        }};
    Callback<webview2::ScriptAddedHandler, HRESULT, LPCWSTR> script_added_{
        [this](HRESULT result, LPCWSTR) { return on_script_added(result); }};
    Callback<webview2::WebResourceRequestedHandler, webview2::WebView*,
             webview2::WebResourceRequestedEventArgs*>
        resource_requested_{
            [this](webview2::WebView*, webview2::WebResourceRequestedEventArgs* args) {
                return on_resource_requested(args);
            }};
    Callback<webview2::WebMessageReceivedHandler, webview2::WebView*,
             webview2::WebMessageReceivedEventArgs*>
        web_message_{[this](webview2::WebView*, webview2::WebMessageReceivedEventArgs* args) {
            return on_web_message(args);
        }};
    Callback<webview2::NavigationStartingHandler, webview2::WebView*,
             webview2::NavigationStartingEventArgs*>
        navigation_starting_{
            [this](webview2::WebView*, webview2::NavigationStartingEventArgs* args) {
                return on_navigation_starting(args);
            }};
    Callback<webview2::ProcessFailedHandler, webview2::WebView*, webview2::ProcessFailedEventArgs*>
        process_failed_{[this](webview2::WebView*, webview2::ProcessFailedEventArgs* args) {
            return on_process_failed(args);
        }};
    // A page that asks for a window of its own gets none: handled, with no window given.
    Callback<webview2::NewWindowRequestedHandler, webview2::WebView*,
             webview2::NewWindowRequestedEventArgs*>
        new_window_requested_{[](webview2::WebView*, webview2::NewWindowRequestedEventArgs* args) {
            return args->put_Handled(TRUE);
        }};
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

    const FoundRuntime runtime = find_webview2_runtime(system_runtime_search());
    // Stays loaded for the life of the process.
    const HMODULE library =
        LoadLibraryExW(runtime.client_library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) {
        throw ShellError("cannot load the WebView2 runtime " + to_utf8(runtime.client_library) +
                         " (error " + std::to_string(GetLastError()) + ")");
    }
    const auto create_environment =
        reinterpret_cast<webview2::CreateEnvironmentEntry>(reinterpret_cast<void (*)()>(
            GetProcAddress(library, webview2::kCreateEnvironmentEntryName)));
    if (!create_environment) {
        throw ShellError("the WebView2 runtime " + to_utf8(runtime.client_library) +
                         " has no entry point " + webview2::kCreateEnvironmentEntryName);
    }
    const std::wstring data_folder = user_data_folder();

    create_main_window();
    // The environment arrives later, through the event loop.
    const HRESULT started = create_environment(true, static_cast<int>(runtime.kind),
                                               data_folder.c_str(), nullptr, &environment_created_);
    if (FAILED(started)) throw ShellError(describe("the WebView2 runtime did not start", started));

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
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
    if (!main_window_ || IsIconic(main_window_)) return;
    try {
        switch_to_fullscreen();
    } catch (const ShellError& error) {
        fail_while_running(error.what());
    }
}

// A launch handed over before the window exists changes nothing.
void Win32Shell::bring_to_front() {
    if (!main_window_) return;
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

void Win32Shell::focus_web_view() {
    if (controller_) controller_->MoveFocus(webview2::kMoveFocusProgrammatic);
}

HRESULT Win32Shell::on_environment_created(HRESULT result, webview2::Environment* environment) {
    if (FAILED(result) || !environment) {
        fail_while_running(describe("the WebView2 environment could not be created",
                                    FAILED(result) ? result : E_POINTER));
    }
    environment_ = ComPtr<webview2::Environment>::borrowed(environment);
    check(environment_->CreateCoreWebView2Controller(main_window_, &controller_created_),
          "the web view could not be created");
    return S_OK;
}

HRESULT Win32Shell::on_controller_created(HRESULT result, webview2::Controller* controller) {
    if (FAILED(result) || !controller) {
        fail_while_running(
            describe("the web view could not be created", FAILED(result) ? result : E_POINTER));
    }
    controller_ = ComPtr<webview2::Controller>::borrowed(controller);
    // Black from the first frame, like the console; older runtimes paint white.
    if (auto with_background = controller_.query<webview2::Controller2>()) {
        with_background->put_DefaultBackgroundColor(kBlack);
    }
    fit_web_view();
    check(controller_->get_CoreWebView2(web_view_.put()), "the web view has no page view");
    configure_settings();

    webview2::Token token{};
    check(web_view_->add_WebResourceRequested(&resource_requested_, &token),
          "cannot serve the page");
    check(web_view_->AddWebResourceRequestedFilter(kPageFilter, webview2::kResourceContextAll),
          "cannot serve the page");
    check(web_view_->add_WebMessageReceived(&web_message_, &token), "cannot connect the bridge");
    check(web_view_->add_NavigationStarting(&navigation_starting_, &token),
          "cannot watch navigation");
    check(web_view_->add_NewWindowRequested(&new_window_requested_, &token),
          "cannot refuse new windows");
    check(web_view_->add_ProcessFailed(&process_failed_, &token), "cannot watch the web view");
    // The page is opened once the bridge is sure to be there before its scripts.
    check(web_view_->AddScriptToExecuteOnDocumentCreated(to_utf16(context_.bridge_script).c_str(),
                                                         &script_added_),
          "cannot add the bridge script");
    check(controller_->put_IsVisible(TRUE), "cannot show the web view");
    focus_web_view();
    return S_OK;
}

// Nothing of a browser: no context menu, developer tools, zoom, status bar
// or browser keys; scripts on; the page talks to the host by web messages only.
void Win32Shell::configure_settings() {
    ComPtr<webview2::Settings> settings;
    check(web_view_->get_Settings(settings.put()), "cannot read the web view's settings");
    check(settings->put_IsScriptEnabled(TRUE), "cannot enable scripts");
    check(settings->put_IsWebMessageEnabled(TRUE), "cannot enable the bridge");
    check(settings->put_AreDefaultContextMenusEnabled(FALSE), "cannot turn the context menu off");
    check(settings->put_AreDevToolsEnabled(FALSE), "cannot turn developer tools off");
    check(settings->put_IsZoomControlEnabled(FALSE), "cannot turn zoom off");
    check(settings->put_IsStatusBarEnabled(FALSE), "cannot turn the status bar off");
    check(settings->put_AreHostObjectsAllowed(FALSE), "cannot turn host objects off");
    if (auto keys = settings.query<webview2::Settings3>()) {
        check(keys->put_AreBrowserAcceleratorKeysEnabled(FALSE), "cannot turn browser keys off");
    }
}

HRESULT Win32Shell::on_script_added(HRESULT result) {
    check(result, "cannot add the bridge script");
    check(web_view_->Navigate(kStartPage), "cannot open the page");
    return S_OK;
}

HRESULT Win32Shell::on_resource_requested(webview2::WebResourceRequestedEventArgs* args) {
    ComPtr<webview2::WebResourceRequest> request;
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
    ComPtr<IUnknown> response;
    result = environment_->CreateWebResourceResponse(
        content.get(), page ? 200 : 404, page ? L"OK" : L"Not Found", kPageHeaders, response.put());
    if (FAILED(result)) return result;
    return args->put_Response(response.get());
}

HRESULT Win32Shell::on_web_message(webview2::WebMessageReceivedEventArgs* args) {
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
HRESULT Win32Shell::on_navigation_starting(webview2::NavigationStartingEventArgs* args) {
    wchar_t* uri = nullptr;
    const HRESULT result = args->get_Uri(&uri);
    const TaskString owned_uri(uri);
    if (FAILED(result) || !is_own_page(uri)) return args->put_Cancel(TRUE);
    return S_OK;
}

// A page process that dies is started again once (see WebViewRestarts); the
// runtime brings its other helper processes back by itself.
HRESULT Win32Shell::on_process_failed(webview2::ProcessFailedEventArgs* args) {
    int kind = -1;
    check(args->get_ProcessFailedKind(&kind), "cannot tell which web view process failed");
    switch (kind) {
        case webview2::kBrowserProcessExited:
            // The web view is gone with it; there is nothing left to reload.
            fail_while_running("the web view's browser process ended");
        case webview2::kRenderProcessExited:
        case webview2::kRenderProcessUnresponsive:
            if (!web_view_restarts_.restart_allowed(WebViewRestarts::Clock::now())) {
                fail_while_running(kWebViewGaveUp);
            }
            check(web_view_->Reload(), "cannot load the page again");
            return S_OK;
        default:
            return S_OK;
    }
}

LRESULT CALLBACK Win32Shell::window_procedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
    Win32Shell* shell = window_owner<Win32Shell>(window, message, lparam);
    switch (message) {
        case WM_CLOSE:
            exit_now();
        case WM_SIZE:
            if (shell) shell->fit_web_view();
            return 0;
        case WM_MOVE:
            if (shell && shell->controller_)
                shell->controller_->NotifyParentWindowPositionChanged();
            return 0;
        case WM_DPICHANGED:
        case WM_DISPLAYCHANGE:
            if (shell) shell->follow_monitor();
            return 0;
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
