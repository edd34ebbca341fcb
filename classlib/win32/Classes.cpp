/*
 * Keeps every line of a string list in two parallel forms, 8-bit and wide, so that Text and
 * WideText each join their own form with CRLF; FHasWide records that some line arrived as UTF-16.
 */
#include "Classes.h"

void TStrings::Clear() {
    FLines.clear();
    FWide.clear();
    FHasWide = false;
}

void TStrings::Add(const AnsiString& line) {
    FLines.push_back(line);
    FWide.push_back(AnsiToWide(line));
}

void TStrings::AddWide(const std::u16string& line) {
    FWide.push_back(Utf16ToWide(line));
    FLines.push_back(WideToAnsi(FWide.back()));
    FHasWide = true;
}

AnsiString TStrings::Text() const {
    AnsiString text;
    for (size_t i = 0; i < FLines.size(); ++i)
        text += (i ? "\r\n" : "") + FLines[i];
    return text;
}

std::wstring TStrings::WideText() const {
    std::wstring text;
    for (size_t i = 0; i < FWide.size(); ++i)
        text += (i ? L"\r\n" : L"") + FWide[i];
    return text;
}
