// The screen's pixels per inch, and what depends on them. The newer per-monitor functions are
// looked up at run time, so that the program still starts where the system lacks them.
#pragma once

#include <windows.h>

constexpr int DesignPixelsPerInch = 96;

// The system's DPI: that of the primary monitor for a program aware of DPI.
int ScreenPixelsPerInch();
// The DPI of the monitor a window is on; the system's where that cannot be asked.
int WindowPixelsPerInch(HWND hwnd);
// The window size that has the given client rectangle, with the frame drawn at that DPI.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);
