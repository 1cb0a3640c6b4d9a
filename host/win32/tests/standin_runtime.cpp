// Stands in for the WebView2 runtime's client library in tests under wine.
// Microsoft's loader finds it as it finds a runtime (a folder named by the
// registry or a policy, holding EBWebView\x64\EmbeddedBrowserWebView.dll
// with a version resource) and calls its entry point.
//
// Its objects are written from the published slot numbers, independently of
// the header the host is built with: each is a table of generic slots, and a
// call to a slot the stand-in does not expect is reported.
//
// It behaves as the runtime is documented to: it keeps a reference to each
// handler it is given and asks it for its interface identifier; the loader
// asks its environment for the environment's; the web view takes the focus
// only once its page has finished loading; an unresponsive page is reported
// again and again; Alt+F4 pressed in the page arrives as an accelerator key.
//
// HOLLOWGATE_STANDIN_MODE chooses what it does with the call:
//   pending (the default)  accepts it and never completes: the window stays up
//   refuse                 answers it with E_FAIL
//   fail-later             completes it through the event loop with E_ACCESSDENIED
//   no-web-view            completes it with an environment that creates no web view
//   page                   creates a web view and plays a page against the host:
//                          requests for the page, navigations, a new window,
//                          bridge messages, and last the page's exit_app; the
//                          injected script is written to
//                          HOLLOWGATE_STANDIN_SCRIPT_FILE when that is set
//   web-view               creates a web view and leaves it be
//   processes-fail         creates a web view whose processes then fail, one
//                          after the other, with the kinds listed (comma-separated
//                          numbers) in HOLLOWGATE_STANDIN_FAILURES
//   keys                   creates a web view, then the player presses A and
//                          then Alt+F4 in the page
// HOLLOWGATE_STANDIN_SETTINGS=5 makes a runtime whose settings end at
// ICoreWebView2Settings5. Everything it sees is reported on standard error,
// one line each.
#include <windows.h>
// After windows.h, which they need.
#include <WebView2.h>
#include <objidl.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Word = std::uintptr_t;

void say(const std::string& line) {
    const std::string text = "stand-in runtime: " + line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

std::string utf8(const wchar_t* text) {
    if (!text) return "(none)";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

wchar_t* task_string(const std::wstring& text) {
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    text.copy(copy, text.size());
    copy[text.size()] = L'\0';
    return copy;
}

// Calls slot `slot` of a COM object the host made.
template <typename... Args>
HRESULT call(void* object, int slot, Args... args) {
    using Method = HRESULT(STDMETHODCALLTYPE*)(void*, Args...);
    return reinterpret_cast<Method>((*static_cast<void***>(object))[slot])(object, args...);
}

// What a slot received: the first five words after the object, enough for
// every method used here (a RECT travels by address, a colour as one word).
using Words = std::array<Word, 5>;
struct FakeObject;
using SlotHandler = std::function<HRESULT(int slot, const Words& words)>;

constexpr int kSlots = 64;

template <int N>
HRESULT STDMETHODCALLTYPE generic_slot(FakeObject* self, Word a, Word b, Word c, Word d, Word e);

template <int... N>
std::array<void*, kSlots> slot_table(std::integer_sequence<int, N...>) {
    return {reinterpret_cast<void*>(&generic_slot<N>)...};
}

const std::array<void*, kSlots> kTable = slot_table(std::make_integer_sequence<int, kSlots>());

// A COM object of the stand-in: its vtable is kTable. It lives for the
// whole process, so reference counts are not kept.
struct FakeObject {
    explicit FakeObject(std::string object_name, std::vector<GUID> extra_interfaces = {})
        : vtable(kTable.data()),
          name(std::move(object_name)),
          interfaces(std::move(extra_interfaces)) {}

    void* const* vtable;
    std::string name;
    std::vector<GUID> interfaces;  // further interfaces answered by QueryInterface
    SlotHandler handle;

    HRESULT dispatch(int slot, const Words& words) {
        if (slot == 0) {
            const auto* iid = reinterpret_cast<const GUID*>(words[0]);
            auto** out = reinterpret_cast<void**>(words[1]);
            for (const GUID& known : interfaces) {
                if (IsEqualGUID(*iid, known)) {
                    *out = this;
                    return S_OK;
                }
            }
            *out = nullptr;
            return E_NOINTERFACE;
        }
        if (slot == 1 || slot == 2) return 1;
        if (handle) {
            const HRESULT result = handle(slot, words);
            if (result != E_NOTIMPL) return result;
        }
        say("unexpected call to slot " + std::to_string(slot) + " of the " + name);
        return E_NOTIMPL;
    }
};

template <int N>
HRESULT STDMETHODCALLTYPE generic_slot(FakeObject* self, Word a, Word b, Word c, Word d, Word e) {
    return self->dispatch(N, Words{a, b, c, d, e});
}

// The handlers the host hands over, by their identifiers.
const std::pair<const char*, const GUID&> kHandlerIids[] = {
    {"environment completed", IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler},
    {"controller completed", IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler},
    {"web resource requested", IID_ICoreWebView2WebResourceRequestedEventHandler},
    {"web message received", IID_ICoreWebView2WebMessageReceivedEventHandler},
    {"script added", IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler},
    {"navigation starting", IID_ICoreWebView2NavigationStartingEventHandler},
    {"navigation completed", IID_ICoreWebView2NavigationCompletedEventHandler},
    {"process failed", IID_ICoreWebView2ProcessFailedEventHandler},
    {"new window requested", IID_ICoreWebView2NewWindowRequestedEventHandler},
    {"accelerator key", IID_ICoreWebView2AcceleratorKeyPressedEventHandler},
};

// Takes a handler from the host, as the runtime would: asking it for its own
// interface, and keeping the reference that the answer gives. (The loader
// releases its own wrapper of the host's handler once the call returns.)
void* take_handler(Word handler, const std::string& name) {
    for (const auto& [known, iid] : kHandlerIids) {
        if (name != known) continue;
        void* answered = nullptr;
        if (call(reinterpret_cast<void*>(handler), 0, &iid, &answered) != S_OK ||
            answered != reinterpret_cast<void*>(handler)) {
            say("the " + name + " handler does not answer its interface identifier");
        }
    }
    return reinterpret_cast<void*>(handler);
}

const char* on_off(Word value) {
    return value ? "on" : "off";
}

// Steps run one at a time from the host's event loop, as the runtime's
// completions and events would arrive.
std::deque<std::function<void()>> steps;

void CALLBACK run_step(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (steps.empty()) return;
    auto step = std::move(steps.front());
    steps.pop_front();
    step();
    if (!steps.empty()) SetTimer(nullptr, 0, 10, run_step);
}

void later(std::function<void()> step) {
    steps.push_back(std::move(step));
    if (steps.size() == 1) SetTimer(nullptr, 0, 10, run_step);
}

std::string mode() {
    char value[32] = "";
    GetEnvironmentVariableA("HOLLOWGATE_STANDIN_MODE", value, sizeof value);
    return value;
}

bool makes_web_view() {
    const std::string chosen = mode();
    return chosen == "web-view" || chosen == "page" || chosen == "processes-fail" ||
           chosen == "keys";
}

// The settings interfaces this runtime has: all six, or up to the number in
// HOLLOWGATE_STANDIN_SETTINGS.
std::vector<GUID> settings_interfaces() {
    const GUID all[] = {IID_ICoreWebView2Settings,  IID_ICoreWebView2Settings2,
                        IID_ICoreWebView2Settings3, IID_ICoreWebView2Settings4,
                        IID_ICoreWebView2Settings5, IID_ICoreWebView2Settings6};
    char value[8] = "6";
    GetEnvironmentVariableA("HOLLOWGATE_STANDIN_SETTINGS", value, sizeof value);
    return std::vector<GUID>(all, all + std::stoi(value));
}

// The script the host injects, kept in HOLLOWGATE_STANDIN_SCRIPT_FILE (when
// set) for a test to run in a script engine.
void keep_script(const std::string& script) {
    wchar_t path[MAX_PATH];
    if (!GetEnvironmentVariableW(L"HOLLOWGATE_STANDIN_SCRIPT_FILE", path, MAX_PATH)) return;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, script.data(), static_cast<DWORD>(script.size()), &written, nullptr);
    CloseHandle(file);
}

struct Handlers {
    void* resource_requested = nullptr;
    void* web_message = nullptr;
    void* navigation_starting = nullptr;
    void* navigation_completed = nullptr;
    void* process_failed = nullptr;
    void* new_window_requested = nullptr;
    void* accelerator_key = nullptr;
};

FakeObject environment("environment",
                       {IID_ICoreWebView2Environment, IID_ICoreWebView2Environment10});
std::deque<FakeObject> responses;  // a deque keeps each one where it is
FakeObject controller_options("controller options", {IID_ICoreWebView2ControllerOptions,
                                                     IID_ICoreWebView2ControllerOptions3});
FakeObject controller("controller", {IID_ICoreWebView2Controller, IID_ICoreWebView2Controller2});
FakeObject web_view("web view", {IID_ICoreWebView2});
FakeObject settings("settings", settings_interfaces());
Handlers handlers;
HWND parent_window = nullptr;
bool page_loaded = false;
std::uint32_t early_background = 0;  // A, R, G, B from the low byte up; 0 when not given

// One request for a page: the host answers through the arguments object.
void request_page(const std::wstring& uri) {
    FakeObject request("request");
    request.handle = [&uri](int slot, const Words& words) -> HRESULT {
        if (slot != 3) return E_NOTIMPL;  // get_Uri
        *reinterpret_cast<wchar_t**>(words[0]) = task_string(uri);
        return S_OK;
    };
    void* response = nullptr;
    FakeObject args("resource request arguments");
    args.handle = [&](int slot, const Words& words) -> HRESULT {
        if (slot == 3) {  // get_Request
            *reinterpret_cast<void**>(words[0]) = &request;
            return S_OK;
        }
        if (slot == 5) {  // put_Response
            response = reinterpret_cast<void*>(words[0]);
            return S_OK;
        }
        return E_NOTIMPL;
    };
    const HRESULT result = call(handlers.resource_requested, 3, &web_view, &args);
    auto* answer = static_cast<FakeObject*>(response);
    if (FAILED(result) || !answer) {
        say("request " + utf8(uri.c_str()) + " was not answered");
        return;
    }
    say("request " + utf8(uri.c_str()) + ": " + answer->name);
}

// Raises an event whose arguments give `uri` (get_Uri, slot 3) and take one
// BOOL at `flag_slot`; returns what the host set there.
bool raise_with_uri(void* handler, const char* arguments_name, const std::wstring& uri,
                    int flag_slot) {
    bool flag = false;
    FakeObject args(arguments_name);
    args.handle = [&](int slot, const Words& words) -> HRESULT {
        if (slot == 3) {
            *reinterpret_cast<wchar_t**>(words[0]) = task_string(uri);
            return S_OK;
        }
        if (slot == flag_slot) {
            flag = words[0] != 0;
            return S_OK;
        }
        return E_NOTIMPL;
    };
    call(handler, 3, &web_view, &args);
    return flag;
}

void navigate(const std::wstring& uri) {
    const bool cancelled =  // put_Cancel
        raise_with_uri(handlers.navigation_starting, "navigation arguments", uri, 8);
    say("navigation to " + utf8(uri.c_str()) + (cancelled ? " cancelled" : " allowed"));
}

void post_message(const std::wstring& source, const std::wstring& message) {
    FakeObject args("message arguments");
    args.handle = [&](int slot, const Words& words) -> HRESULT {
        if (slot == 3) {  // get_Source
            *reinterpret_cast<wchar_t**>(words[0]) = task_string(source);
            return S_OK;
        }
        if (slot == 5) {  // TryGetWebMessageAsString
            *reinterpret_cast<wchar_t**>(words[0]) = task_string(message);
            return S_OK;
        }
        return E_NOTIMPL;
    };
    say("message " + utf8(message.c_str()) + " from " + utf8(source.c_str()));
    call(handlers.web_message, 3, &web_view, &args);
}

void request_new_window(const std::wstring& uri) {
    const bool handled =  // put_Handled
        raise_with_uri(handlers.new_window_requested, "new window arguments", uri, 6);
    say("new window for " + utf8(uri.c_str()) + (handled ? " refused" : " opened"));
}

void fail_process(int kind) {
    FakeObject args("process failure arguments");
    args.handle = [kind](int slot, const Words& words) -> HRESULT {
        if (slot != 3) return E_NOTIMPL;  // get_ProcessFailedKind
        *reinterpret_cast<int*>(words[0]) = kind;
        return S_OK;
    };
    say("process failed, kind " + std::to_string(kind));
    call(handlers.process_failed, 3, &web_view, &args);
    say("the host returned from the failure");
}

// Repeated failures are listed with a count: 2*6 is six reports of kind 2,
// as the runtime repeats them every few seconds.

void fail_processes() {
    char kinds[64] = "";
    GetEnvironmentVariableA("HOLLOWGATE_STANDIN_FAILURES", kinds, sizeof kinds);
    std::string rest = kinds;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string item = rest.substr(0, comma);
        const std::size_t star = item.find('*');
        const int kind = std::stoi(item.substr(0, star));
        const int times = star == std::string::npos ? 1 : std::stoi(item.substr(star + 1));
        for (int time = 0; time < times; ++time) later([kind] { fail_process(kind); });
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    later([] { say("still running after every failure"); });
}

// The page has loaded: from now on the web view can take the focus.
void complete_navigation() {
    FakeObject args("navigation completed arguments");
    args.handle = [](int slot, const Words& words) -> HRESULT {
        switch (slot) {
            case 3:  // get_IsSuccess
                *reinterpret_cast<BOOL*>(words[0]) = TRUE;
                return S_OK;
            case 4:  // get_WebErrorStatus
                *reinterpret_cast<int*>(words[0]) = 0;
                return S_OK;
            case 5:  // get_NavigationId
                *reinterpret_cast<UINT64*>(words[0]) = 1;
                return S_OK;
            default:
                return E_NOTIMPL;
        }
    };
    page_loaded = true;
    say("navigation completed");
    call(handlers.navigation_completed, 3, &web_view, &args);
}

// A key pressed in the page, as the controller's accelerator key event
// reports it: `kind` 0 key down, 2 system key down (with Alt).
void press_key(const char* name, int kind, UINT key) {
    bool handled = false;
    FakeObject args("accelerator key arguments");
    args.handle = [&](int slot, const Words& words) -> HRESULT {
        switch (slot) {
            case 3:  // get_KeyEventKind
                *reinterpret_cast<int*>(words[0]) = kind;
                return S_OK;
            case 4:  // get_VirtualKey
                *reinterpret_cast<UINT*>(words[0]) = key;
                return S_OK;
            case 8:  // put_Handled
                handled = words[0] != 0;
                return S_OK;
            default:
                return E_NOTIMPL;
        }
    };
    call(handlers.accelerator_key, 3, &controller, &args);
    say(std::string(name) + (handled ? " taken by the host" : " left to the page"));
}

void press_keys() {
    later([] { press_key("A", 0, 'A'); });
    later([] { press_key("Alt+F4", 2, VK_F4); });
    later([] { say("still running after Alt+F4"); });
}

void play_page() {
    const std::wstring origin = L"http://hollowgatedos.localhost";
    for (const wchar_t* path : {L"/index.html", L"/", L"/some%20where/else/?q=1#top"}) {
        later([=] { request_page(origin + path); });
    }
    later([=] { navigate(origin + L"/index.html"); });
    later([] { navigate(L"https://elsewhere.example/index.html"); });
    later([] { navigate(L"http://hollowgatedos.localhost.example/"); });
    later([=] { request_new_window(origin + L"/index.html"); });
    later([] { post_message(L"https://elsewhere.example/", L"1:exit_app"); });
    later([=] { post_message(origin + L"/index.html", L"2:Exit_App"); });
    later([=] { post_message(origin + L"/index.html", L"exit_app"); });
    later([=] { post_message(origin + L"/index.html", L"3:exit_app"); });
    later([] { say("still running after exit_app"); });
}

std::string response_text(IStream* content, Word status, const wchar_t* reason,
                          const wchar_t* headers) {
    std::string body;
    if (content) {
        char buffer[4096];
        ULONG read = 0;
        while (SUCCEEDED(content->Read(buffer, sizeof buffer, &read)) && read > 0) {
            body.append(buffer, read);
        }
    }
    const bool policy =
        body.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';") !=
        std::string::npos;
    return std::to_string(status) + " " + utf8(reason) + ", " + utf8(headers) + ", " +
           std::to_string(body.size()) + " bytes starting " + body.substr(0, 15) +
           (policy ? ", allowing only itself" : ", with no policy");
}

// A COREWEBVIEW2_COLOR passed by value: A, R, G, B from the low byte up.
std::string colour_text(std::uint32_t colour) {
    return "background A" + std::to_string(colour & 0xFF) + " R" +
           std::to_string((colour >> 8) & 0xFF) + " G" + std::to_string((colour >> 16) & 0xFF) +
           " B" + std::to_string(colour >> 24);
}

void build_objects() {
    // CreateCoreWebView2Controller (slot 3) and ...WithOptions (slot 21) alike.
    const auto create_controller = [](Word window, Word handler) -> HRESULT {
        parent_window = reinterpret_cast<HWND>(window);
        say("web view asked for window " + std::to_string(IsWindow(parent_window)) +
            (early_background ? ", " + colour_text(early_background) + " from the first frame"
                              : std::string()));
        if (!makes_web_view()) return E_FAIL;
        void* completed = take_handler(handler, "controller completed");
        later([completed] { call(completed, 3, S_OK, &controller); });
        return S_OK;
    };
    environment.handle = [create_controller](int slot, const Words& words) -> HRESULT {
        if (slot == 3) return create_controller(words[0], words[1]);
        if (slot == 20) {  // CreateCoreWebView2ControllerOptions
            *reinterpret_cast<void**>(words[0]) = &controller_options;
            return S_OK;
        }
        if (slot == 21) return create_controller(words[0], words[2]);
        if (slot == 4) {  // CreateWebResourceResponse
            responses.emplace_back(response_text(reinterpret_cast<IStream*>(words[0]), words[1],
                                                 reinterpret_cast<const wchar_t*>(words[2]),
                                                 reinterpret_cast<const wchar_t*>(words[3])));
            *reinterpret_cast<void**>(words[4]) = &responses.back();
            return S_OK;
        }
        return E_NOTIMPL;
    };
    controller_options.handle = [](int slot, const Words& words) -> HRESULT {
        if (slot != 10) return E_NOTIMPL;  // ControllerOptions3::put_DefaultBackgroundColor
        early_background = static_cast<std::uint32_t>(words[0]);
        return S_OK;
    };
    controller.handle = [](int slot, const Words& words) -> HRESULT {
        switch (slot) {
            case 4:  // put_IsVisible
                say(std::string("web view visible ") + on_off(words[0]));
                return S_OK;
            case 6: {  // put_Bounds
                const RECT* bounds = reinterpret_cast<const RECT*>(words[0]);
                say("web view bounds " + std::to_string(bounds->left) + "," +
                    std::to_string(bounds->top) + " " +
                    std::to_string(bounds->right - bounds->left) + "x" +
                    std::to_string(bounds->bottom - bounds->top));
                return S_OK;
            }
            case 12:  // MoveFocus: taken only by a web view that shows its page
                say(page_loaded ? "focus moved into the page, reason " + std::to_string(words[0])
                                : std::string("focus moved before the page loaded: lost"));
                return S_OK;
            case 19:  // add_AcceleratorKeyPressed
                handlers.accelerator_key = take_handler(words[0], "accelerator key");
                return S_OK;
            case 23:  // NotifyParentWindowPositionChanged
                return S_OK;
            case 24:  // Close
                say("web view closed, window shown " +
                    std::to_string(IsWindowVisible(parent_window)));
                return S_OK;
            case 25:  // get_CoreWebView2
                *reinterpret_cast<void**>(words[0]) = &web_view;
                return S_OK;
            case 27:  // Controller2::put_DefaultBackgroundColor
                say(colour_text(static_cast<std::uint32_t>(words[0])));
                return S_OK;
            default:
                return E_NOTIMPL;
        }
    };
    web_view.handle = [](int slot, const Words& words) -> HRESULT {
        switch (slot) {
            case 3:  // get_Settings
                *reinterpret_cast<void**>(words[0]) = &settings;
                return S_OK;
            case 5:  // Navigate
                say("navigate to " + utf8(reinterpret_cast<const wchar_t*>(words[0])));
                later(complete_navigation);
                if (mode() == "page") play_page();
                if (mode() == "processes-fail") fail_processes();
                if (mode() == "keys") press_keys();
                return S_OK;
            case 7:  // add_NavigationStarting
                handlers.navigation_starting = take_handler(words[0], "navigation starting");
                return S_OK;
            case 15:  // add_NavigationCompleted
                handlers.navigation_completed = take_handler(words[0], "navigation completed");
                return S_OK;
            case 25:  // add_ProcessFailed
                handlers.process_failed = take_handler(words[0], "process failed");
                return S_OK;
            case 27: {  // AddScriptToExecuteOnDocumentCreated
                const std::string script = utf8(reinterpret_cast<const wchar_t*>(words[0]));
                say(std::string("script added, ") +
                    (script.find("window.chrome.webview") != std::string::npos &&
                             script.find("\"hostBridge\"") != std::string::npos
                         ? "the bridge"
                         : "not the bridge"));
                keep_script(script);
                void* completed = take_handler(words[1], "script added");
                later([completed] { call(completed, 3, S_OK, L"script-1"); });
                return S_OK;
            }
            case 31:  // Reload
                say("reload");
                return S_OK;
            case 33:  // PostWebMessageAsString
                say("reply " + utf8(reinterpret_cast<const wchar_t*>(words[0])));
                return S_OK;
            case 34:  // add_WebMessageReceived
                handlers.web_message = take_handler(words[0], "web message received");
                return S_OK;
            case 44:  // add_NewWindowRequested
                handlers.new_window_requested = take_handler(words[0], "new window requested");
                return S_OK;
            case 55:  // add_WebResourceRequested
                handlers.resource_requested = take_handler(words[0], "web resource requested");
                return S_OK;
            case 57:  // AddWebResourceRequestedFilter
                say("filter " + utf8(reinterpret_cast<const wchar_t*>(words[0])) + " context " +
                    std::to_string(static_cast<int>(words[1])));
                return S_OK;
            default:
                return E_NOTIMPL;
        }
    };
    settings.handle = [](int slot, const Words& words) -> HRESULT {
        static const std::pair<int, const char*> kSettings[] = {
            {4, "scripts"},          {6, "web messages"},
            {8, "script dialogs"},   {10, "status bar"},
            {12, "developer tools"}, {14, "context menus"},
            {16, "host objects"},    {18, "zoom"},
            {24, "browser keys"},    {28, "general autofill"},
            {30, "pinch zoom"},      {32, "swipe navigation"}};
        for (const auto& [setter, name] : kSettings) {
            if (slot == setter) {
                say(std::string("setting ") + name + " " + on_off(words[0]));
                return S_OK;
            }
        }
        return E_NOTIMPL;
    };
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool check_running_instance, int runtime_type,
                                                PCWSTR user_data_folder, IUnknown* options,
                                                void* handler) {
    say("called with checkRunningInstance=" + std::to_string(check_running_instance) +
        " runtimeType=" + std::to_string(runtime_type) +
        " userDataFolder=" + utf8(user_data_folder) + " options=" + (options ? "given" : "none") +
        " handler=" + (handler ? "given" : "none"));
    build_objects();
    take_handler(reinterpret_cast<Word>(handler), "environment completed");
    const std::string chosen = mode();
    if (chosen == "refuse") return E_FAIL;
    if (chosen == "fail-later") later([handler] { call(handler, 3, E_ACCESSDENIED, nullptr); });
    if (chosen == "no-web-view" || makes_web_view()) {
        later([handler] { call(handler, 3, S_OK, &environment); });
    }
    return S_OK;
}
