#include "Form.h"
#include "Application.h"
#include "Scaling.h"

#include <algorithm>
#include <cctype>

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {}

void TForm::LoadDescription(const TPublished& published) {
    FWindowClass = AnsiToWide(published.ClassName());
    std::string resource = published.ClassName();
    std::transform(resource.begin(), resource.end(), resource.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const HRSRC info = FindResourceA(ModuleInstance(), resource.c_str(), MAKEINTRESOURCEA(10));
    const HGLOBAL data = info ? LoadResource(ModuleInstance(), info) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes)
        throw EReadError("Resource " + resource + " not found");
    TFormObject root;
    try {
        root = ReadFormStream(bytes, SizeofResource(ModuleInstance(), info));
    } catch (const EReadError& e) {
        throw EReadError("Cannot read the form description " + resource + ": " + e.Message);
    }
    RegisterStandardClasses();
    TFormReader reader(*this, published);
    reader.Load(root);
    // Laid out for the monitor's DPI before any window is made; the system's is the primary
    // monitor's, where a centred form appears.
    ScaleTo(ScreenPixelsPerInch());
}

bool TForm::ScaleTo(int dpi) {
    if (!FScaled || dpi == FPixelsPerInch)
        return false;
    ChangeScale(dpi, FPixelsPerInch);
    FPixelsPerInch = dpi;
    return true;
}

void TForm::ChangeScale(int M, int D) {
    // The place on the screen stays; the client area, the font and the controls scale.
    FClientWidth = MulDiv(ClientWidth(), M, D);
    FClientHeight = MulDiv(ClientHeight(), M, D);
    FFont.SetHeight(MulDiv(FFont.Height(), M, D));
    ScaleControls(M, D);
}

int TForm::ClientWidth() const {
    return FHandle ? TWinControl::ClientWidth() : FClientWidth;
}

int TForm::ClientHeight() const {
    return FHandle ? TWinControl::ClientHeight() : FClientHeight;
}

void TForm::ReadProperty(const TFormProperty& prop, TFormReader& reader) {
    const std::string& n = prop.Name;
    if (n == "ClientWidth")
        FClientWidth = reader.Integer(prop);
    else if (n == "ClientHeight")
        FClientHeight = reader.Integer(prop);
    else if (n == "Position")
        FPosition =
            static_cast<TPosition>(reader.Enum(prop, {{"poDesigned", poDesigned},
                                                      {"poDefault", poDefault},
                                                      {"poScreenCenter", poScreenCenter},
                                                      {"poDesktopCenter", poDesktopCenter},
                                                      {"poMainFormCenter", poMainFormCenter}}));
    else if (n == "PixelsPerInch") {
        FPixelsPerInch = reader.Integer(prop);
        if (FPixelsPerInch <= 0)
            reader.Fail(prop, "pixels per inch must be positive");
    } else if (n == "Scaled")
        FScaled = reader.Boolean(prop);
    else if (n == "TextHeight")
        reader.Integer(prop); // the layout scales by PixelsPerInch alone
    else if (n == "OldCreateOrder")
        reader.Boolean(prop);
    else
        TWinControl::ReadProperty(prop, reader);
}

void TForm::CreateParams(TCreateParams& params) {
    params.ClassName = FWindowClass.c_str();
    params.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    params.ExStyle = WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE;
}

void TForm::CreateHandle() {
    // The description gives the client size; the window is that plus its frame.
    TCreateParams params;
    CreateParams(params);
    RECT r = {0, 0, FClientWidth, FClientHeight};
    AdjustWindowRectForDpi(r, params.Style, params.ExStyle, FPixelsPerInch);
    FWidth = r.right - r.left;
    FHeight = r.bottom - r.top;
    if (FPosition == poDesktopCenter || FPosition == poScreenCenter) {
        FLeft = (GetSystemMetrics(SM_CXSCREEN) - FWidth) / 2;
        FTop = (GetSystemMetrics(SM_CYSCREEN) - FHeight) / 2;
    }
    TWinControl::CreateHandle();
    // Placed on a monitor whose DPI is not the system's: take that monitor's scale at once.
    if (ScaleTo(WindowPixelsPerInch(FHandle))) {
        r = {0, 0, FClientWidth, FClientHeight};
        AdjustWindowRectForDpi(r, params.Style, params.ExStyle, FPixelsPerInch);
        SetWindowPos(FHandle, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TForm::Show() {
    Handle();
    ShowWindow(FHandle, SW_SHOW);
    if (!FShown) {
        FShown = true;
        if (HWND first = GetNextDlgTabItem(FHandle, nullptr, FALSE))
            SetFocus(first);
    }
    UpdateWindow(FHandle);
}

void TForm::Dispatch(TMessage& msg) {
    switch (msg.Msg) {
    case WM_ACTIVATE:
        // Keep the focused control across deactivation, as a dialog does.
        if (LOWORD(msg.WParam) == WA_INACTIVE) {
            FFocused = GetFocus();
        } else if (FFocused && IsWindow(FFocused) && IsChild(FHandle, FFocused)) {
            SetFocus(FFocused);
            msg.Result = 0;
            return;
        }
        break;
    case WM_DPICHANGED:
        if (FScaled) {
            ScaleTo(HIWORD(msg.WParam));
            // The system suggests where the window goes at the new DPI; without a suggestion
            // the window keeps its corner and its frame and takes the rescaled client size.
            RECT r;
            if (msg.LParam) {
                r = *reinterpret_cast<const RECT*>(msg.LParam);
            } else {
                RECT client;
                GetWindowRect(FHandle, &r);
                GetClientRect(FHandle, &client);
                r.right += FClientWidth - client.right;
                r.bottom += FClientHeight - client.bottom;
            }
            SetWindowPos(FHandle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            AlignControls();
            msg.Result = 0;
            return;
        }
        break;
    case WM_DESTROY:
        if (Application->MainForm() == this)
            PostQuitMessage(0);
        break;
    default:
        break;
    }
    TWinControl::Dispatch(msg);
}
