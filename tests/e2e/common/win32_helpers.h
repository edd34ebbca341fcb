// Helpers that the Windows test and benchmark programs share (the UI driver, the drop target,
// the run benchmark's floor).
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
