/*
 * Wraps the system Edit control, subclassed. It defaults to the window colour and a tab stop, and
 * reads read-only state, border and an OnKeyPress handler from the description. The handler sees
 * each typed character before the edit does and can replace or swallow it.
 */
#include "CustomEdit.h"
#include "FormReader.h"

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    FColor = clWindow;
    FTabStop = true;
}

void TCustomEdit::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.UseSystemClass(L"Edit");
    if (FReadOnly)
        params.Style |= ES_READONLY;
    if (FBorderStyle == bsSingle)
        params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::ReadProperty(const TFormProperty& prop, TFormReader& reader) {
    if (prop.Name == "ReadOnly")
        FReadOnly = reader.Boolean(prop);
    else if (prop.Name == "OnKeyPress")
        OnKeyPress = reader.KeyPressMethod(prop);
    else if (prop.Name == "BorderStyle")
        FBorderStyle = static_cast<TBorderStyle>(
            reader.Enum(prop, {{"bsNone", bsNone}, {"bsSingle", bsSingle}}));
    else
        TWinControl::ReadProperty(prop, reader);
}

void TCustomEdit::Dispatch(TMessage& msg) {
    switch (msg.Msg) {
    case WM_GETDLGCODE: {
        // The edit's own answer is kept, and Enter is claimed only when a handler would see it.
        DefaultHandler(msg);
        const MSG* key = reinterpret_cast<const MSG*>(msg.LParam);
        if (OnKeyPress && key &&
            ((key->message == WM_KEYDOWN && key->wParam == VK_RETURN) ||
             (key->message == WM_CHAR && key->wParam == L'\r')))
            msg.Result |= DLGC_WANTMESSAGE;
        return;
    }
    case WM_CHAR:
        if (OnKeyPress) {
            wchar_t typed = static_cast<wchar_t>(msg.WParam);
            OnKeyPress(this, typed);
            // A handler that sets the character to 0 swallows it; any other value replaces the
            // character for the edit.
            if (typed == 0) {
                msg.Result = 0;
                return;
            }
            msg.WParam = typed;
        }
        break;
    default:
        break;
    }
    TWinControl::Dispatch(msg);
}
