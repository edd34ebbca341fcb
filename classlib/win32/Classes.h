// What the controls share beyond components: the registry of this library's classes, and lines
// of text.
#pragma once

#include "Component.h"
#include "Encoding.h"

#include <string>
#include <vector>

// Registers the controls of this library (TMemo, TEdit, ...); form loading calls it.
void RegisterStandardClasses();

// Lines of text, 8-bit in the system code page. Lines read from a description as UTF-16 keep
// their UTF-16 form too, so controls can show them whatever the code page.
class TStrings {
public:
    void Clear();
    void Add(const AnsiString& line);
    void AddWide(const std::u16string& line);
    AnsiString Text() const;       // lines joined by CRLF, no trailing line break
    std::wstring WideText() const; // the same, UTF-16
    bool HasWide() const { return FHasWide; }

private:
    std::vector<AnsiString> FLines;
    std::vector<std::wstring> FWide;
    bool FHasWide = false;
};
