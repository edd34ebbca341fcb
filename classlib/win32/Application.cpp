/*
 * Keeps one global application object that owns the forms, runs a dialog-style message loop over
 * the main form and shows exceptions in a box owned by that form's window. Initialize registers
 * the common control classes and points ExceptionHandler at HandleException; Run frees every owned
 * component once the loop ends.
 */
#include "Application.h"

#include <commctrl.h>

namespace {
TApplication TheApplication(nullptr);
}

TApplication* Application = &TheApplication;

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    ExceptionHandler = [](const Exception& e) { Application->HandleException(e); };
}

void TApplication::Run() {
    if (FMainForm) {
        FMainForm->Show();
        const HWND main = FMainForm->Handle();
        MSG msg;
        // GetMessageW returns 0 for WM_QUIT and -1 on failure; either ends the loop.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // Tab, arrow and Enter keys walk the controls, as in a dialog.
            if (IsWindow(main) && IsDialogMessageW(main, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // Cleared before the forms are freed so OwnerWindow never reaches a deleted form.
    FMainForm = nullptr;
    // The loop ends only if each deletion takes the component out of Components().
    while (!Components().empty())
        delete Components().back();
}

HWND TApplication::OwnerWindow() const {
    return FMainForm && FMainForm->HandleAllocated() ? FMainForm->Handle() : nullptr;
}

void TApplication::ShowException(const Exception& e) {
    const std::wstring text = AnsiToWide(e.Message);
    const std::wstring title = AnsiToWide(FTitle);
    MessageBoxW(OwnerWindow(), text.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

void TApplication::HandleException(const Exception& e) {
    if (dynamic_cast<const EAbort*>(&e))
        return;
    ShowException(e);
}

int TApplication::MessageBox(const wchar_t* text, const wchar_t* caption, int flags) {
    return MessageBoxW(OwnerWindow(), text, caption, static_cast<UINT>(flags));
}

AnsiString TApplication::ExeName() const {
    return WideToAnsi(WideExeName());
}

std::wstring TApplication::WideExeName() const {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        // A result equal to the buffer size means the path was cut off, so the buffer doubles and
        // the call repeats.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}
