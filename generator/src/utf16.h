// Settings files in UTF-16 with a byte order mark (what Notepad long saved as "Unicode"), read as
// Windows reads them: decoded to UTF-8, so that the rest of keltrop sees bytes as from any other
// file and string values reach the header as UTF-8.
#pragma once

#include "diagnostics.h"

#include <string>
#include <string_view>
#include <vector>

namespace keltrop {

// Whether `bytes` starts with the byte order mark of UTF-16, little- (FF FE) or big-endian (FE FF).
bool starts_with_utf16_bom(std::string_view bytes);

// The UTF-8 of UTF-16 `bytes`, the byte order mark left out. An unpaired surrogate (read as '?'),
// or a last byte left over from an odd count, is an error on its line (lines end as the line
// reader ends them: CRLF, LF or CR).
std::string utf16_to_utf8(std::string_view bytes, std::vector<Diagnostic>& errors);

} // namespace keltrop
