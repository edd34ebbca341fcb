#include "ModalRun.h"

#include "Controls.h"

#include <shellapi.h>

TModalRun::TModalRun(TModalRun*& current, HWND window) : FCurrent(current), FWindow(window) {
    FCurrent = this;
    SetScreenCursor(crHourGlass);
}

TModalRun::~TModalRun() {
    FCurrent = nullptr;
    if (FJob)
        CloseHandle(FJob); // no kill on close: descendants may outlive a run that ended by itself
    if (FProcess)
        CloseHandle(FProcess);
    SetScreenCursor(crDefault);
    if (FQuit)
        PostQuitMessage(FQuitCode);
    else if (FClose)
        PostMessageW(FWindow, WM_CLOSE, 0, 0);
}

void TModalRun::Adopt(const PROCESS_INFORMATION& process) {
    // Our own handle: the caller closes its own when the process has ended, and a close of the
    // window may still come after that.
    DuplicateHandle(GetCurrentProcess(), process.hProcess, GetCurrentProcess(), &FProcess, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    if (!FJob)
        FJob = CreateJobObjectW(nullptr, nullptr);
    FInJob = FJob && AssignProcessToJobObject(FJob, FProcess);
    ResumeThread(process.hThread);
    if (FClose || FQuit)
        Cancel();
}

void TModalRun::WaitForInputIdle(HANDLE process) {
    // Nothing signals input idle: ask again whenever a message came or a moment passed.
    while (::WaitForInputIdle(process, 0) == WAIT_TIMEOUT) {
        if (MsgWaitForMultipleObjectsEx(1, &process, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
            WAIT_OBJECT_0)
            return;
        Messages();
    }
}

void TModalRun::WaitForEnd(HANDLE process) {
    while (MsgWaitForMultipleObjectsEx(1, &process, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
           WAIT_OBJECT_0 + 1)
        Messages();
}

void TModalRun::Messages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Ours to end the run for; the message loop gets it back afterwards.
            FQuit = true;
            FQuitCode = static_cast<int>(msg.wParam);
            Cancel();
            return;
        }
        if (Swallow(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool TModalRun::Swallow(const MSG& msg) {
    switch (msg.message) {
    case WM_KEYDOWN:
        if (msg.wParam == VK_ESCAPE)
            Cancel();
        return true;
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_UNICHAR:
    case WM_IME_CHAR:
    case WM_IME_KEYDOWN:
    case WM_IME_KEYUP:
        return true;
    case WM_DROPFILES:
        DragFinish(reinterpret_cast<HDROP>(msg.wParam));
        return true;
    default:
        // Buttons and wheels in the client area; moves pass, and so does everything on the
        // frame (WM_NC...), which is how the window is moved, sized or closed. Alt keys
        // (WM_SYSKEY...) pass too: Alt+F4 closes, which cancels.
        return msg.message >= WM_LBUTTONDOWN && msg.message <= 0x020E; // WM_MOUSEHWHEEL
    }
}

void TModalRun::Cancel() {
    if (!FProcess)
        return;
    if (FInJob)
        TerminateJobObject(FJob, ERROR_CANCELLED);
    else
        TerminateProcess(FProcess, ERROR_CANCELLED);
}

void TModalRun::CloseWhenDone() {
    FClose = true;
    Cancel();
}
