/*
 * TLabel is a left-aligned Static control that reports clicks and shows "&" literally. When
 * AutoSize is on, it resizes itself to its text measured on a single line in its own font. It does
 * this when its window is created, when its text changes and when a font change affects metrics.
 * Before a window exists no measuring is possible, so HandleCreated catches up.
 */
#include "Label.h"
#include "FormReader.h"

TLabel::TLabel(TComponent* AOwner) : TWinControl(AOwner) {
    // The label takes its parent's colour.
    FParentColor = true;
}

void TLabel::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.UseSystemClass(L"Static");
    // SS_NOTIFY: clicks and mouse moves reach the label instead of passing through.
    params.Style |= SS_LEFT | SS_NOTIFY | SS_NOPREFIX;
}

void TLabel::ReadProperty(const TFormProperty& prop, TFormReader& reader) {
    if (prop.Name == "AutoSize")
        FAutoSize = reader.Boolean(prop);
    else if (prop.Name == "Transparent")
        reader.Boolean(prop); // drawn on the parent's colour either way
    else
        TWinControl::ReadProperty(prop, reader);
}

void TLabel::TextChanged() {
    AdjustSize();
}

void TLabel::HandleCreated() {
    AdjustSize();
}

void TLabel::FontChanged(bool metrics) {
    TWinControl::FontChanged(metrics);
    // A colour-only change leaves the text's extent unchanged.
    if (metrics)
        AdjustSize();
}

void TLabel::AdjustSize() {
    // Measuring needs the window's DC.
    if (!FAutoSize || !FHandle)
        return;
    const HDC dc = GetDC(FHandle);
    const HGDIOBJ old = SelectObject(dc, FFont.Handle());
    // Text set as UTF-16 is measured as it stands; otherwise the ANSI text is converted.
    const std::wstring text = FHasWideText ? FWideText : AnsiToWide(FText);
    RECT r = {0, 0, 0, 0};
    // Empty text is measured as one space, so an empty label keeps a line's height.
    DrawTextW(dc, text.empty() ? L" " : text.c_str(),
              text.empty() ? 1 : static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(FHandle, dc);
    // The rectangle started at 0,0, so its right and bottom are the text's width and height; the
    // label's position stays the same.
    SetBounds(FLeft, FTop, r.right, r.bottom);
}

void TLabel::Dispatch(TMessage& msg) {
    // The parent forwards STN_CLICKED through RM_COMMAND; it is only sent because of SS_NOTIFY.
    if (msg.Msg == RM_COMMAND && HIWORD(msg.WParam) == STN_CLICKED) {
        Click();
        return;
    }
    TWinControl::Dispatch(msg);
}
