// Building the generator's command line.
#pragma once

#include <string>

// The argument in double quotes so that a program's C runtime (or CommandLineToArgvW) reads it
// back as exactly one argument with these characters. Backslashes that would precede a quote
// (a trailing "D:\") are doubled and inner quotes escaped; any other text is only enclosed:
// "x" -> "\"x\"". UTF-16, so that no character of a path is lost to a code page.
std::wstring QuoteArgument(const std::wstring& text);
