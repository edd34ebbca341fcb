// A window that accepts shell drops and reports each one, to prove the X11 drag source end to
// end: a line "drop <count> <x> <y> <name>|<name>..." (UTF-8) on stdout and in its edit box.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "win32_helpers.h"

namespace {

HWND g_edit;

void report(HDROP drop) {
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    POINT pt{};
    DragQueryPoint(drop, &pt);
    std::wstring names;
    for (UINT i = 0; i < count; ++i) {
        UINT len = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring name(len + 1, L'\0');
        DragQueryFileW(drop, i, &name[0], len + 1);
        name.resize(len);
        names += (i ? L"|" : L"") + name;
    }
    DragFinish(drop);
    std::wstring line = L"drop " + std::to_wstring(count) + L" " + std::to_wstring(pt.x) + L" " +
                        std::to_wstring(pt.y) + L" " + names;
    SetWindowTextW(g_edit, line.c_str());
    std::string out = narrow(line, CP_UTF8) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written,
              nullptr);
}

LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DROPFILES) {
        report(reinterpret_cast<HDROP>(wp));
        return 0;
    }
    return main_window_default(h, msg, wp, lp);
}

} // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show) {
    register_window_class(inst, L"KeltropDropTarget", proc);
    HWND win = CreateWindowW(L"KeltropDropTarget", L"drop target", WS_OVERLAPPEDWINDOW, 100, 100,
                             400, 300, nullptr, nullptr, inst, nullptr);
    // A child covering most of the client area: drops onto it must reach the parent.
    g_edit = CreateWindowW(L"Edit", L"",
                           WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY |
                               ES_AUTOVSCROLL,
                           10, 10, 360, 200, win, nullptr, inst, nullptr);
    DragAcceptFiles(win, TRUE);
    ShowWindow(win, show);
    return run_message_loop();
}
