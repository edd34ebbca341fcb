// The system's file-open dialog.
#pragma once

#include "Classes.h"

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner);
    const char* ClassName() const override { return "TOpenDialog"; }

    // Shows the dialog modally; true when the user confirmed a file.
    bool Execute();
    // The chosen file's full path, in UTF-16: it may lie outside the system code page.
    const std::wstring& FileName() const { return FFileName; }

    AnsiString Filter, Title, DefaultExt, InitialDir;

    void ReadProperty(const TFormProperty& prop, TFormReader& reader) override;

private:
    std::wstring FFileName;
};
