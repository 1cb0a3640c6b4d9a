// Waits for a message box titled as the second argument (the game's name by
// default) for up to the seconds given (20 by default), writes its title and
// text to standard output and presses OK, or No where it asks a question:
// what a player would read and do. A third argument, "retry" or "cancel",
// answers a box that offers them.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring text_of(HWND window) {
    std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
    return text;
}

// The box's message is its one static control with text (the icon's has none).
BOOL CALLBACK find_message(HWND child, LPARAM found) {
    wchar_t class_name[16];
    GetClassNameW(child, class_name, 16);
    if (std::wstring(class_name) != L"Static" || text_of(child).empty()) return TRUE;
    *reinterpret_cast<std::wstring*>(found) = text_of(child);
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    const int tries = (argc > 1 ? std::atoi(argv[1]) : 20) * 20;  // 50 ms each
    const std::string title = argc > 2 ? argv[2] : "HollowgateDOS";
    const std::wstring wide_title(title.begin(), title.end());
    for (int i = 0; i <= tries; ++i) {
        // A dialog box's window class.
        const HWND box = FindWindowW(L"#32770", wide_title.c_str());
        if (box) {
            std::wstring message;
            EnumChildWindows(box, find_message, reinterpret_cast<LPARAM>(&message));
            std::printf("%s\n%s\n", utf8(text_of(box)).c_str(), utf8(message).c_str());
            std::fflush(stdout);
            int answer = GetDlgItem(box, IDNO) ? IDNO : IDOK;
            if (argc > 3) answer = std::string(argv[3]) == "retry" ? IDRETRY : IDCANCEL;
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
            return 0;
        }
        Sleep(50);
    }
    std::printf("no message box\n");
    return 1;
}
