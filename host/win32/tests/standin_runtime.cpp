// Stands in for the WebView2 runtime's client library in tests under wine.
//
// Its objects are written from the published slot numbers alone, not from
// the host's declarations: each is a table of generic slots, and a call to a
// slot the stand-in does not expect is reported. A host whose declarations put
// a method in the wrong slot therefore fails these tests.
//
// HOLLOWGATE_STANDIN_MODE chooses what it does with the host's call:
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
// Every handler the host hands over is asked for its published interface
// identifier, as the runtime may ask. Everything it sees is reported on
// standard error, one line each.
#include <windows.h>
// After windows.h, which it needs.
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

// The handlers the host hands over, by their published identifiers.
const std::pair<const char*, GUID> kHandlerIids[] = {
    {"environment completed",
     {0x4E8A3389, 0xC9D8, 0x4BD2, {0xB6, 0xB5, 0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D}}},
    {"controller completed",
     {0x6C4819F3, 0xC9B7, 0x4260, {0x81, 0x27, 0xC9, 0xF5, 0xBD, 0xE7, 0xF6, 0x8C}}},
    {"web resource requested",
     {0xAB00B74C, 0x15F1, 0x4646, {0x80, 0xE8, 0xE7, 0x63, 0x41, 0xD2, 0x5D, 0x71}}},
    {"web message received",
     {0x57213F19, 0x00E6, 0x49FA, {0x8E, 0x07, 0x89, 0x8E, 0xA0, 0x1E, 0xCB, 0xD2}}},
    {"script added",
     {0xB99369F3, 0x9B11, 0x47B5, {0xBC, 0x6F, 0x8E, 0x78, 0x95, 0xFC, 0xEA, 0x17}}},
    {"navigation starting",
     {0x9ADBE429, 0xF36D, 0x432B, {0x9D, 0xDC, 0xF8, 0x88, 0x1F, 0xBD, 0x76, 0xE3}}},
    {"process failed",
     {0x79E0AEA4, 0x990B, 0x42D9, {0xAA, 0x1D, 0x0F, 0xCC, 0x2E, 0x5B, 0xC7, 0xF1}}},
    {"new window requested",
     {0xD4C185FE, 0xC81C, 0x4989, {0x97, 0xAF, 0x2D, 0x3F, 0xA7, 0xAB, 0x56, 0x51}}},
};

// Takes a handler from the host, as the runtime would: asking it for its own
// interface first.
void* take_handler(Word handler, const std::string& name) {
    for (const auto& [known, iid] : kHandlerIids) {
        if (name != known) continue;
        void* answered = nullptr;
        if (call(reinterpret_cast<void*>(handler), 0, &iid, &answered) != S_OK ||
            answered != reinterpret_cast<void*>(handler)) {
            say("the " + name + " handler does not answer its interface identifier");
        } else {
            call(answered, 2);
        }
    }
    return reinterpret_cast<void*>(handler);
}

constexpr GUID kController2 = {
    0xC979903E, 0xD4CA, 0x4228, {0x92, 0xEB, 0x47, 0xEE, 0x3F, 0xA9, 0x6E, 0xAB}};
constexpr GUID kSettings3 = {
    0xFDB5AB74, 0xAF33, 0x4854, {0x84, 0xF0, 0x0A, 0x63, 0x1D, 0xEB, 0x5E, 0xBA}};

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
    return chosen == "web-view" || chosen == "page" || chosen == "processes-fail";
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
    void* process_failed = nullptr;
    void* new_window_requested = nullptr;
};

FakeObject environment("environment");
std::deque<FakeObject> responses;  // a deque keeps each one where it is
FakeObject controller("controller", {kController2});
FakeObject web_view("web view");
FakeObject settings("settings", {kSettings3});
Handlers handlers;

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
}

void fail_processes() {
    char kinds[64] = "";
    GetEnvironmentVariableA("HOLLOWGATE_STANDIN_FAILURES", kinds, sizeof kinds);
    std::string rest = kinds;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const int kind = std::stoi(rest.substr(0, comma));
        later([kind] { fail_process(kind); });
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    later([] { say("still running after every failure"); });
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
    return std::to_string(status) + " " + utf8(reason) + ", " + utf8(headers) + ", " +
           std::to_string(body.size()) + " bytes starting " + body.substr(0, 15);
}

void build_objects() {
    environment.handle = [](int slot, const Words& words) -> HRESULT {
        if (slot == 3) {  // CreateCoreWebView2Controller
            say("web view asked for window " +
                std::to_string(IsWindow(reinterpret_cast<HWND>(words[0]))));
            if (!makes_web_view()) return E_FAIL;
            void* completed = take_handler(words[1], "controller completed");
            later([completed] { call(completed, 3, S_OK, &controller); });
            return S_OK;
        }
        if (slot == 4) {  // CreateWebResourceResponse
            responses.emplace_back(response_text(reinterpret_cast<IStream*>(words[0]), words[1],
                                                 reinterpret_cast<const wchar_t*>(words[2]),
                                                 reinterpret_cast<const wchar_t*>(words[3])));
            *reinterpret_cast<void**>(words[4]) = &responses.back();
            return S_OK;
        }
        return E_NOTIMPL;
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
            case 12:  // MoveFocus
                say("focus moved into the web view, reason " + std::to_string(words[0]));
                return S_OK;
            case 23:  // NotifyParentWindowPositionChanged
                return S_OK;
            case 25:  // get_CoreWebView2
                *reinterpret_cast<void**>(words[0]) = &web_view;
                return S_OK;
            case 27: {  // put_DefaultBackgroundColor: A, R, G, B
                const auto colour = static_cast<std::uint32_t>(words[0]);
                say("background A" + std::to_string(colour & 0xFF) + " R" +
                    std::to_string((colour >> 8) & 0xFF) + " G" +
                    std::to_string((colour >> 16) & 0xFF) + " B" + std::to_string(colour >> 24));
                return S_OK;
            }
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
                if (mode() == "page") play_page();
                if (mode() == "processes-fail") fail_processes();
                return S_OK;
            case 7:  // add_NavigationStarting
                handlers.navigation_starting = take_handler(words[0], "navigation starting");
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
            {24, "browser keys"}};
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
