// A multi-line edit box; its text is also reachable line by line.
#pragma once

#include "CustomEdit.h"

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* AOwner);
    const char* ClassName() const override { return "TMemo"; }

    void ReadProperty(const TFormProperty& prop, TFormReader& reader) override;
    void Dispatch(TMessage& msg) override;

    // The height at which the box shows this many whole lines of its font.
    int HeightForLines(int lines);

protected:
    void CreateParams(TCreateParams& params) override;

private:
    TScrollStyle FScrollBars = ssNone;
    bool FWordWrap = true;
    bool FWantTabs = false;
};
