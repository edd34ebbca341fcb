// Text conversions between the system code page (AnsiString), UTF-8 and UTF-16. On Windows the
// system code page is the process's ANSI code page; in the native build, where the form reader's
// tests run, it is UTF-8 and wchar_t holds whole code points. Bytes that do not decode become
// U+FFFD; characters the code page lacks become its default character.
#pragma once

#include "SysUtils.h"

#include <string>

std::wstring AnsiToWide(const AnsiString& s);
AnsiString WideToAnsi(const std::wstring& s);
std::wstring Utf8ToWide(const std::string& s);
std::wstring Utf16ToWide(const std::u16string& s);
