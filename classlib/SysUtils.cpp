#include "SysUtils.h"

namespace {
template <class Text> Text FileDir(const Text& fileName, const typename Text::value_type* seps) {
    const auto sep = fileName.find_last_of(seps);
    if (sep == Text::npos)
        return Text();
    // A backslash after a drive colon or another backslash marks a root: keep it.
    if (sep > 0 && fileName[sep] == '\\' && fileName[sep - 1] != '\\' && fileName[sep - 1] != ':')
        return fileName.substr(0, sep);
    return fileName.substr(0, sep + 1);
}
} // namespace

AnsiString ExtractFileDir(const AnsiString& fileName) {
    return FileDir(fileName, "\\:");
}

std::wstring ExtractFileDir(const std::wstring& fileName) {
    return FileDir(fileName, L"\\:");
}
