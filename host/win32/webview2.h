/*
 * Lets the host call the WebView2 runtime through hand-declared COM vtables, so layout matters
 * more than names: moving, dropping or inserting a virtual method shifts the slots after it.
 * Control starts at CreateEnvironmentEntry, whose handler receives an Environment; that creates a
 * Controller, again through a handler, and the Controller yields the WebView. Handlers are then
 * subscribed to the WebView's events, and an event brings an args object to read from or answer
 * on. Interfaces and strings returned through out-parameters belong to the caller, who releases
 * the first and frees the second with CoTaskMemFree.
 */
#pragma once

// The few WebView2 interfaces the host uses, declared from the public API's
// interface identifiers and method order. Every method up to the last one the
// host calls is declared, in order, so each call lands in its vtable slot; the
// slot number of each method is noted beside it (IUnknown holds 0 to 2).
#include <objidl.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

namespace hollowgate::webview2 {

using Token = std::int64_t;  // EventRegistrationToken

// Passed by value to put_DefaultBackgroundColor, so the four bytes must keep this order, alpha
// first: opaque red is {255, 255, 0, 0}. The API takes alpha 0 or 255 and rejects values between
// them.
struct Color {  // COREWEBVIEW2_COLOR
    BYTE a;
    BYTE r;
    BYTE g;
    BYTE b;
};

// A reason for Controller::MoveFocus: the host itself moves the focus, as opposed to a move
// through the tab order.
enum : int { kMoveFocusProgrammatic = 0 };
// For AddWebResourceRequestedFilter: matches requests of every kind, such as documents, scripts
// and images.
enum : int { kResourceContextAll = 0 };

// The handlers below name these types in their Invoke signatures, where a pointer to a type not
// yet defined is enough.
struct Environment;
struct Controller;
struct WebView;
struct WebResourceRequestedEventArgs;
struct WebMessageReceivedEventArgs;
struct NavigationStartingEventArgs;
struct ProcessFailedEventArgs;
struct NewWindowRequestedEventArgs;

// Every event handler and completion handler: IUnknown and one Invoke (slot 3).
template <typename... Args>
struct Handler : IUnknown {
    // Runs on the thread that created the web view, from its message loop, so a thread that stops
    // pumping messages gets no callbacks. Interface pointers are lent for the call; a handler that
    // keeps one must AddRef it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(Args... args) = 0;
};

// The environment is usable only when the HRESULT is a success, so an implementation tests that
// first.
struct EnvironmentCompletedHandler : Handler<HRESULT, Environment*> {
    // An implementation's QueryInterface answers to this identifier as well as to IUnknown's.
    // Being static, it adds neither a vtable slot nor a byte to the object; the same holds for the
    // other kIid members.
    static constexpr GUID kIid = {
        0x4E8A3389, 0xC9D8, 0x4BD2, {0xB6, 0xB5, 0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D}};
};
// Answers CreateCoreWebView2Controller. Without an AddRef on the controller here, the new web view
// would close once Invoke returned.
struct ControllerCompletedHandler : Handler<HRESULT, Controller*> {
    static constexpr GUID kIid = {
        0x6C4819F3, 0xC9B7, 0x4260, {0x81, 0x27, 0xC9, 0xF5, 0xBD, 0xE7, 0xF6, 0x8C}};
};
// No deferral is declared on the event's arguments, so the response has to be set before Invoke
// returns.
struct WebResourceRequestedHandler : Handler<WebView*, WebResourceRequestedEventArgs*> {
    static constexpr GUID kIid = {
        0xAB00B74C, 0x15F1, 0x4646, {0x80, 0xE8, 0xE7, 0x63, 0x41, 0xD2, 0x5D, 0x71}};
};
// Receives what the page posts through window.chrome.webview.postMessage.
struct WebMessageReceivedHandler : Handler<WebView*, WebMessageReceivedEventArgs*> {
    static constexpr GUID kIid = {
        0x57213F19, 0x00E6, 0x49FA, {0x8E, 0x07, 0x89, 0x8E, 0xA0, 0x1E, 0xCB, 0xD2}};
};
// The string is the new script's id, the value RemoveScriptToExecuteOnDocumentCreated takes.
struct ScriptAddedHandler : Handler<HRESULT, LPCWSTR> {
    static constexpr GUID kIid = {
        0xB99369F3, 0x9B11, 0x47B5, {0xBC, 0x6F, 0x8E, 0x78, 0x95, 0xFC, 0xEA, 0x17}};
};
// Runs before the navigation goes ahead, which leaves Invoke the chance to cancel it.
struct NavigationStartingHandler : Handler<WebView*, NavigationStartingEventArgs*> {
    static constexpr GUID kIid = {
        0x9ADBE429, 0xF36D, 0x432B, {0x9D, 0xDC, 0xF8, 0x88, 0x1F, 0xBD, 0x76, 0xE3}};
};

struct ProcessFailedHandler : Handler<WebView*, ProcessFailedEventArgs*> {
    static constexpr GUID kIid = {
        0x79E0AEA4, 0x990B, 0x42D9, {0xAA, 0x1D, 0x0F, 0xCC, 0x2E, 0x5B, 0xC7, 0xF1}};
};
struct NewWindowRequestedHandler : Handler<WebView*, NewWindowRequestedEventArgs*> {
    static constexpr GUID kIid = {
        0xD4C185FE, 0xC81C, 0x4989, {0x97, 0xAF, 0x2D, 0x3F, 0xA7, 0xAB, 0x56, 0x51}};
};

// The runtime's entry point in EmbeddedBrowserWebView.dll.
using CreateEnvironmentEntry = HRESULT(STDMETHODCALLTYPE*)(bool check_running_instance,
                                                           int runtime_type,
                                                           PCWSTR user_data_folder,
                                                           IUnknown* options,
                                                           EnvironmentCompletedHandler* handler);
// Narrow text, because GetProcAddress takes export names as char strings; it must match the export
// letter for letter.
inline constexpr char kCreateEnvironmentEntryName[] = "CreateWebViewEnvironmentWithOptionsInternal";

struct Environment : IUnknown {  // B96D755E-0319-4E92-A296-23436F46A1FC
    // Returns before the controller exists: success here means only that creation has begun, and
    // the handler brings the outcome.
    virtual HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2Controller(HWND parent, ControllerCompletedHandler* handler) = 0;  // 3
    // The response is typed as IUnknown because its one use in these declarations is to be handed
    // on to WebResourceRequestedEventArgs::put_Response, which takes the same pointer. The headers
    // are raw header lines parted by newlines.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status_code,
                                                                LPCWSTR reason, LPCWSTR headers,
                                                                IUnknown** response) = 0;  // 4
};

// Event handlers without a type of their own here are passed as IUnknown*; a pointer has the same
// size either way, so the call keeps its shape. The 23 methods fill slots 3 to 25, and Controller2
// goes on from there.
struct Controller : IUnknown {  // 4D00C0D1-9434-4EB6-8078-8697A560334F
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) = 0;                          // 3
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;                   // 4
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) = 0;                             // 5
    // Takes the parent window's client coordinates. The view does not follow the parent's size by
    // itself, so a resize calls for a new rectangle.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;                       // 6
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) = 0;                       // 7
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) = 0;                        // 8
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown*, Token*) = 0;      // 9
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(Token) = 0;               // 10
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) = 0;          // 11
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;                         // 12
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown*, Token*) = 0;     // 13
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(Token) = 0;              // 14
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown*, Token*) = 0;               // 15
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(Token) = 0;                        // 16
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown*, Token*) = 0;              // 17
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(Token) = 0;                       // 18
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown*, Token*) = 0;  // 19
    virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(Token) = 0;           // 20
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) = 0;                       // 21
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) = 0;                        // 22
    // The view does not learn of its parent's moves by itself; calling this on WM_MOVE keeps
    // dialogs and accessibility positions right.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;           // 23
    // Shuts the web view down at once instead of leaving that to the release of the last
    // controller reference.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                       // 24
    // The way from window to page: size, focus and visibility live on the controller, navigation,
    // messages and page events on the WebView.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView** web_view) = 0;          // 25
};

// Reach this with QueryInterface and kIid, not by casting a Controller: a runtime without the
// interface may have nothing at slots 26 and 27, and the call would jump to whatever lies there.
struct Controller2 : Controller {  // C979903E-D4CA-4228-92EB-47EE3FA96EAB
    static constexpr GUID kIid = {
        0xC979903E, 0xD4CA, 0x4228, {0x92, 0xEB, 0x47, 0xEE, 0x3F, 0xA9, 0x6E, 0xAB}};
    virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Color*) = 0;       // 26
    // Shows wherever the page has painted nothing yet, so setting it before the first navigation
    // avoids a flash of the default white.
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color color) = 0;  // 27
};

// Settings come as get and put pairs, so a setter has the even slot just above its getter:
// put_IsStatusBarEnabled is 10, after 9. Changes generally show at the next navigation, so they
// belong before Navigate.
struct Settings : IUnknown {  // E562E4F0-D7FA-43AC-8D71-C05150499F00
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) = 0;                 // 3
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) = 0;                  // 4
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) = 0;             // 5
    // While this is FALSE, the host's PostWebMessage calls fail and the page's messages raise no
    // event.
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) = 0;              // 6
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) = 0;   // 8
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) = 0;              // 9
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) = 0;               // 10
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) = 0;              // 11
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL) = 0;               // 12
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL*) = 0;   // 13
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) = 0;    // 14
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL*) = 0;           // 15
    // Governs whether the page can reach objects given to AddHostObjectToScript.
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) = 0;            // 16
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL*) = 0;            // 17
    // Covers the user's zoom by Ctrl with plus, minus or the wheel; Controller::put_ZoomFactor
    // works regardless.
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) = 0;             // 18
};

// Derives straight from Settings and declares the methods in between itself, so its slots run on
// from 19 without a gap. As with Controller2, get it by QueryInterface with kIid.
struct Settings3 : Settings {  // FDB5AB74-AF33-4854-84F0-0A631DEB5EBA
    static constexpr GUID kIid = {
        0xFDB5AB74, 0xAF33, 0x4854, {0x84, 0xF0, 0x0A, 0x63, 0x1D, 0xEB, 0x5E, 0xBA}};
    virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL*) = 0;         // 19
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL) = 0;          // 20
    virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) = 0;                       // 21
    virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) = 0;                       // 22
    virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL*) = 0;  // 23
    // FALSE turns off browser keys such as F5 and Ctrl+P; editing keys such as Ctrl+C keep
    // working.
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL) = 0;   // 24
};

struct WebView : IUnknown {  // 76ECEACB-0462-4D94-AC83-423A6793775E
    virtual HRESULT STDMETHODCALLTYPE get_Settings(Settings** settings) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) = 0;                // 4
    // Success means that the navigation has started, not that the page has loaded.
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;              // 5
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) = 0;          // 6
    // An add_ method writes a Token, and the matching remove_ method needs that same Token to
    // unsubscribe. The runtime holds its own reference to the handler while it is subscribed.
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(NavigationStartingHandler* handler,
                                                             Token* token) = 0;             // 7
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(Token) = 0;                 // 8
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown*, Token*) = 0;            // 9
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(Token) = 0;                     // 10
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown*, Token*) = 0;             // 11
    virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(Token) = 0;                      // 12
    virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown*, Token*) = 0;            // 13
    virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(Token) = 0;                     // 14
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(IUnknown*, Token*) = 0;       // 15
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(Token) = 0;                // 16
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(IUnknown*, Token*) = 0;   // 17
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(Token) = 0;            // 18
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(IUnknown*, Token*) = 0;  // 19
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(Token) = 0;           // 20
    virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown*, Token*) = 0;       // 21
    virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(Token) = 0;                // 22
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown*, Token*) = 0;       // 23
    virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(Token) = 0;                // 24
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ProcessFailedHandler* handler,
                                                        Token* token) = 0;  // 25
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(Token) = 0;      // 26
    // The script runs in each document created after it is registered, ahead of the page's own
    // scripts. Registration is complete once the handler runs; navigating sooner can load the
    // first page without the script.
    virtual HRESULT STDMETHODCALLTYPE
    AddScriptToExecuteOnDocumentCreated(LPCWSTR script, ScriptAddedHandler* handler) = 0;   // 27
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) = 0;  // 28
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR, IUnknown*) = 0;                // 29
    virtual HRESULT STDMETHODCALLTYPE CapturePreview(int, IStream*, IUnknown*) = 0;         // 30
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;                                         // 31
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR) = 0;                    // 32
    // Delivers the text as a plain string: {"a":1} arrives as seven characters, where
    // PostWebMessageAsJson would deliver an object.
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) = 0;          // 33
    // Subscribe before navigating, or messages the page posts while it loads can be missed.
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(WebMessageReceivedHandler* handler,
                                                             Token* token) = 0;  // 34
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(Token) = 0;      // 35
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR,
                                                                 IUnknown*) = 0;  // 36
    virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) = 0;          // 37
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) = 0;                   // 38
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) = 0;                // 39
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;                               // 40
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;                            // 41
    virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR,
                                                                       IUnknown**) = 0;  // 42
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                                        // 43
    // Raised when the page calls window.open or follows a link that targets a new window.
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(NewWindowRequestedHandler* handler,
                                                             Token* token) = 0;         // 44
    virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(Token) = 0;             // 45
    virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(IUnknown*, Token*) = 0;  // 46
    virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(Token) = 0;           // 47
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) = 0;                   // 48
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) = 0;     // 49
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) = 0;          // 50
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;                         // 51
    virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(IUnknown*,
                                                                           Token*) = 0;    // 52
    virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(Token) = 0;  // 53
    virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) = 0;            // 54
    // Subscribing alone brings no events: a request must also match a filter added with
    // AddWebResourceRequestedFilter.
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(WebResourceRequestedHandler* handler,
                                                               Token* token) = 0;  // 55
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(Token) = 0;      // 56
    virtual HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilter(LPCWSTR uri,
                                  int resource_context) = 0;  // 57
};

// Only the start of the interface is declared. That works for calling through a pointer the
// runtime supplies, but a class implementing this type would have too short a vtable.
struct WebResourceRequest : IUnknown {  // 97055CD4-512C-4264-8B5F-E3F446CEA6A5
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
};

struct WebResourceRequestedEventArgs : IUnknown {  // 453E667F-12C7-49D4-BE6D-DDBE7956F57A
    virtual HRESULT STDMETHODCALLTYPE get_Request(WebResourceRequest** request) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE get_Response(IUnknown**) = 0;                   // 4
    // With no response set, the request goes on to the network as usual.
    virtual HRESULT STDMETHODCALLTYPE put_Response(IUnknown* response) = 0;           // 5
};

struct WebMessageReceivedEventArgs : IUnknown {  // 0F99A40C-E962-4207-9E92-E3D542EFF849
    // The address of the document that posted the message, by which a handler can tell its own
    // page from others.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;                 // 3
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR*) = 0;              // 4
    // Fails when the page posted something other than a string, such as an object.
    // get_WebMessageAsJson takes those too, and gives a string back in quotes.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;  // 5
};

struct NavigationStartingEventArgs : IUnknown {  // 5B495469-E119-438A-9B18-7604F25F2E49
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;            // 3
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) = 0;      // 4
    // A redirect raises the event again with its new address and this flag set, so a check on
    // get_Uri sees that hop as well.
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL*) = 0;         // 5
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown**) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL*) = 0;               // 7
    // TRUE, set before Invoke returns, stops the navigation; left alone, it goes ahead.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;         // 8
};

// COREWEBVIEW2_PROCESS_FAILED_KIND: which process died.
enum : int {
    // The web view goes down with it, so recovery needs a new controller.
    kBrowserProcessExited = 0,
    // The WebView object survives this, so Reload can bring the page back.
    kRenderProcessExited = 1,
    // The process still runs and may recover; the event can come again while the page stays stuck.
    kRenderProcessUnresponsive = 2,
};

struct ProcessFailedEventArgs : IUnknown {  // 8155A9A4-1474-4A86-8CAE-151B0FA6B8CA
    // Written as a plain int because newer runtimes report kinds beyond the three above, so a
    // switch on it needs a default.
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* kind) = 0;  // 3
};

struct NewWindowRequestedEventArgs : IUnknown {  // 34ACB11C-FC37-4418-9132-F9C21D1EAFB9
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;       // 3
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(WebView*) = 0;    // 4
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(WebView**) = 0;   // 5
    // TRUE with no put_NewWindow call means that no window opens; left FALSE, the runtime opens a
    // popup window of its own.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;  // 6
};

}  // namespace hollowgate::webview2
