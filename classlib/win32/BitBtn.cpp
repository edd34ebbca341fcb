/*
 * A push button on the system Button class that turns the BN_CLICKED notification, arriving as
 * RM_COMMAND, into Click.
 */
#include "BitBtn.h"

TBitBtn::TBitBtn(TComponent* AOwner) : TWinControl(AOwner) {
    FTabStop = true;
    FParentColor = true;
}

void TBitBtn::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.UseSystemClass(L"Button");
    params.Style |= BS_PUSHBUTTON;
}

void TBitBtn::Dispatch(TMessage& msg) {
    if (msg.Msg == RM_COMMAND && HIWORD(msg.WParam) == BN_CLICKED) {
        Click();
        return;
    }
    TWinControl::Dispatch(msg);
}
