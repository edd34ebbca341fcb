#include "Memo.h"
#include "FormReader.h"

#include <algorithm>

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner) {}

void TMemo::CreateParams(TCreateParams& params) {
    TCustomEdit::CreateParams(params);
    params.Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    if (!FWordWrap)
        params.Style |= ES_AUTOHSCROLL;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        params.Style |= WS_VSCROLL;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        params.Style |= WS_HSCROLL;
}

void TMemo::ReadProperty(const TFormProperty& prop, TFormReader& reader) {
    if (prop.Name == "Lines.Strings") {
        TStrings lines;
        for (const TFormValue& v : reader.List(prop)) {
            if (v.Type == TValueType::vaWString)
                lines.AddWide(v.Wide);
            else if (v.Type == TValueType::vaString || v.Type == TValueType::vaLString)
                lines.Add(v.Bytes);
            else
                reader.Fail(prop, "expected a list of strings");
        }
        // Lines stored as UTF-16 go to the window as UTF-16, whatever the system code page.
        if (lines.HasWide())
            SetWideText(lines.WideText());
        else
            SetText(lines.Text());
    } else if (prop.Name == "ScrollBars") {
        FScrollBars = static_cast<TScrollStyle>(reader.Enum(prop, {{"ssNone", ssNone},
                                                                   {"ssHorizontal", ssHorizontal},
                                                                   {"ssVertical", ssVertical},
                                                                   {"ssBoth", ssBoth}}));
    } else if (prop.Name == "WordWrap") {
        FWordWrap = reader.Boolean(prop);
    } else if (prop.Name == "WantTabs") {
        FWantTabs = reader.Boolean(prop);
    } else {
        TCustomEdit::ReadProperty(prop, reader);
    }
}

void TMemo::Dispatch(TMessage& msg) {
    if (msg.Msg == WM_GETDLGCODE) {
        DefaultHandler(msg);
        // A multi-line edit asks for every key; without WantTabs, Tab moves on to the next control.
        const MSG* key = reinterpret_cast<const MSG*>(msg.LParam);
        if (!FWantTabs && key && key->message == WM_KEYDOWN && key->wParam == VK_TAB)
            msg.Result &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
        // Tabbing in selects nothing: a selection of all would scroll the first lines away.
        msg.Result &= ~DLGC_HASSETSEL;
        return;
    }
    TCustomEdit::Dispatch(msg);
}

int TMemo::HeightForLines(int lines) {
    const HWND hwnd = Handle();
    RECT window, client, format;
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    SendMessageW(hwnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const HDC dc = GetDC(hwnd);
    const HGDIOBJ old = SelectObject(dc, FFont.Handle());
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    // The frame, the text's inset at the top and as much again at the bottom, and the lines.
    const int frame = (window.bottom - window.top) - (client.bottom - client.top);
    const int inset = std::max(0L, format.top - client.top);
    return frame + 2 * inset + lines * tm.tmHeight;
}
