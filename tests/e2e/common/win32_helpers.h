// Helpers that the Windows test and benchmark programs share (the UI driver, the drop target,
// the floors of the benchmarks).
#pragma once

#include <windows.h>

#include <string>

// Milliseconds from a fixed point, with the resolution of the performance counter.
inline double now_ms() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// UTF-16 text in a code page (CP_ACP, CP_UTF8).
inline std::string narrow(const std::wstring& w, UINT code_page) {
    if (w.empty())
        return std::string();
    const int n = WideCharToMultiByte(code_page, 0, w.c_str(), static_cast<int>(w.size()), nullptr,
                                      0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(code_page, 0, w.c_str(), static_cast<int>(w.size()), &out[0], n, nullptr,
                        nullptr);
    return out;
}

// Registers a window class with the arrow cursor and the dialog background.
inline bool register_window_class(HINSTANCE inst, const wchar_t* name, WNDPROC proc) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    return RegisterClassW(&wc) != 0;
}

// What a main window's procedure does with the messages it leaves: its end ends the program.
inline LRESULT main_window_default(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

// Runs the thread's messages until the main window has gone.
inline int run_message_loop() {
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
