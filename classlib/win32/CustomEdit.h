// What single-line and multi-line edit boxes share: the system edit control, read-only state,
// the border and colours.
#pragma once

#include "Controls.h"

enum TBorderStyle { bsNone, bsSingle };

class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* AOwner);
    void ReadProperty(const TFormProperty& prop, TFormReader& reader) override;
    void Dispatch(TMessage& msg) override;

    // Sees every character first, Enter included, which a dialog-style window would otherwise
    // take for itself.
    TKeyPressEvent OnKeyPress;

protected:
    void CreateParams(TCreateParams& params) override;

    bool FReadOnly = false;
    TBorderStyle FBorderStyle = bsSingle;
};
