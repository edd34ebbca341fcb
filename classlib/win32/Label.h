// A line of static text; sizes itself to its text.
#pragma once

#include "Controls.h"

// TLabel reads AutoSize and Transparent itself and hands every other property to TWinControl.
class TLabel : public TWinControl {
public:
    explicit TLabel(TComponent* AOwner);
    const char* ClassName() const override { return "TLabel"; }
    void ReadProperty(const TFormProperty& prop, TFormReader& reader) override;
    void Dispatch(TMessage& msg) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void HandleCreated() override;
    void TextChanged() override;
    void FontChanged(bool metrics) override;

private:
    void AdjustSize();
    // When false, AdjustSize leaves the bounds as the description set them.
    bool FAutoSize = true;
};
