// The least a Win32 program does to put a painted window on the screen: the floor against
// which the front end's start-up is measured. Same client size and placement as the front end.
#include <windows.h>

#include "win32_helpers.h"

namespace {

LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    return main_window_default(h, msg, wp, lp);
}

} // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show) {
    if (!register_window_class(inst, L"FloorWin", proc))
        return 1;
    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT r{0, 0, 392, 266};
    AdjustWindowRect(&r, style, FALSE);
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    HWND win =
        CreateWindowW(L"FloorWin", L"floorwin", style, x, y, w, h, nullptr, nullptr, inst, nullptr);
    if (!win)
        return 1;
    ShowWindow(win, show);
    UpdateWindow(win);
    return run_message_loop();
}
