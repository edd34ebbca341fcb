/*
 * Finds the DPI at which the screen or a window is drawn, and rescales controls from one DPI to
 * another. The per-monitor user32 functions are looked up once, on first use. Each caller falls
 * back to the system-wide call where that lookup or the call fails. ChangeScale multiplies a
 * control's bounds, right anchor margin and own font by M/D, and a windowed control then does the
 * same for each child.
 */
#include "Scaling.h"
#include "Controls.h"

namespace {
// Null where user32 lacks the export; each caller keeps the result in a static, so the lookup runs
// only once.
template <class F> F UserFunction(const char* name) {
    return reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}
} // namespace

int ScreenPixelsPerInch() {
    const HDC screen = GetDC(nullptr);
    // A failed GetDC gives 0, which falls back to the design DPI of 96.
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : DesignPixelsPerInch;
}

int WindowPixelsPerInch(HWND hwnd) {
    using Fn = UINT(WINAPI*)(HWND);
    static const Fn getDpiForWindow = UserFunction<Fn>("GetDpiForWindow");
    // A missing function, a null window and a zero result all fall back to the screen's DPI.
    const UINT dpi = getDpiForWindow && hwnd ? getDpiForWindow(hwnd) : 0;
    return dpi ? static_cast<int>(dpi) : ScreenPixelsPerInch();
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
    using Fn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const Fn adjustForDpi = UserFunction<Fn>("AdjustWindowRectExForDpi");
    // The older call, using the system DPI, serves both when the newer function is missing and
    // when it fails.
    if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

// --- Scaling of controls --------------------------------------------------------------------

void TControl::ChangeScale(int M, int D) {
    // MulDiv rounds to nearest: a width of 100 scaled from 96 to 144 DPI becomes 150.
    SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FWidth, M, D), MulDiv(FHeight, M, D));
    FAnchorRightMargin = MulDiv(FAnchorRightMargin, M, D);
    // A font taken from the parent follows the parent's.
    if (!FParentFont || !FParent)
        FFont.SetHeight(MulDiv(FFont.Height(), M, D));
}

void TWinControl::ChangeScale(int M, int D) {
    TControl::ChangeScale(M, D);
    ScaleControls(M, D);
}

void TWinControl::ScaleControls(int M, int D) {
    // Loops over a copy, so changes to FControls during a child's ChangeScale cannot invalidate
    // the iteration.
    for (TControl* c : std::vector<TControl*>(FControls))
        c->ChangeScale(M, D);
    if (FHandle)
        AlignControls();
}
