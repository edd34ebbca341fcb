#include "SysUtils.h"

#include <gtest/gtest.h>

TEST(ExtractFileDir, KeepsRootsAndDropsTheLastSeparator) {
    const struct {
        const char* path;
        const char* dir;
    } cases[] = {
        {"C:\\tools\\keltrop_frontend.exe", "C:\\tools"},
        {"C:\\keltrop_frontend.exe", "C:\\"},
        {"C:\\", "C:\\"},
        {"C:keltrop.exe", "C:"},
        {"C:\\a\\b\\", "C:\\a\\b"},
        {"\\\\server\\share\\x.exe", "\\\\server\\share"},
        {"\\\\x.exe", "\\\\"},
        {"\\x.exe", "\\"},
        {"x.exe", ""},
        {"", ""},
        {"Z:\\tmp\\with blanks\\a.b.exe", "Z:\\tmp\\with blanks"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileDir(c.path), c.dir) << "path: " << c.path;
        // The UTF-16 form splits the same way.
        const std::string path = c.path, dir = c.dir;
        EXPECT_EQ(ExtractFileDir(std::wstring(path.begin(), path.end())),
                  std::wstring(dir.begin(), dir.end()))
            << "path: " << c.path;
    }
    // Non-ASCII directory names must be kept intact, including one that is a surrogate pair where
    // wchar_t is 16 bits.
    EXPECT_EQ(ExtractFileDir(std::wstring(L"C:\\\uD55C\\\U0001F600\\a.exe")),
              L"C:\\\uD55C\\\U0001F600");
}
