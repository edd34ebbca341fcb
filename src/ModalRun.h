// A run of the generator is one modal operation on the user-interface thread. While it waits,
// this keeps the window alive: messages flow, the wait cursor shows, and the user's input is
// swallowed (clicks, keys, drops; the frame still moves and resizes). Esc or closing the window
// ends the generator and every process it started; the window then closes once the run is over.
#pragma once

#include <windows.h>

class TModalRun {
public:
    // `current` names the run while it lasts and is the guard against a second one.
    TModalRun(TModalRun*& current, HWND window);
    ~TModalRun();
    TModalRun(const TModalRun&) = delete;
    TModalRun& operator=(const TModalRun&) = delete;

    // Takes a process started suspended into the run's job, so that whatever it starts is in
    // the job too, and lets it go.
    void Adopt(const PROCESS_INFORMATION& process);

    // Waits, handling messages meanwhile.
    void WaitForInputIdle(HANDLE process);
    void WaitForEnd(HANDLE process);

    // Handles what the message queue holds, swallowing the user's input.
    void Messages();

    // Ends the adopted process and its descendants; the waits above then return as when it ends
    // by itself.
    void Cancel();
    // The window was asked to close: cancel, and close it when the run is over.
    void CloseWhenDone();

private:
    bool Swallow(const MSG& msg);

    TModalRun*& FCurrent;
    HWND FWindow;
    HANDLE FJob = nullptr;
    HANDLE FProcess = nullptr;
    bool FInJob = false;
    bool FClose = false;
    bool FQuit = false;
    int FQuitCode = 0;
};
