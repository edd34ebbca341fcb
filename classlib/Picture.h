// A picture as a form description carries it in Picture.Data: the graphic's class name as a short
// string ("TBitmap" or "TIcon"), then for a bitmap a 4-byte little-endian size and the .bmp file,
// for an icon the .ico file as is. The form compiler writes it; TImage reads it. Portable.
#pragma once

#include "SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum class TPictureKind { Bitmap, Icon };

struct TPictureFile {
    TPictureKind Kind;
    std::string Bytes; // the .bmp or .ico file
};

// Picture.Data for a file of that kind. Throws Exception when the bytes are not such a file.
std::string WritePictureData(TPictureKind kind, const std::string& fileBytes);

// The file inside Picture.Data. Throws Exception when the data is damaged or names a class
// other than TBitmap and TIcon.
TPictureFile ReadPictureData(const std::string& data);

// Little-endian numbers in picture files; the caller has checked that the bytes are there.
std::uint16_t ReadLe16(const std::string& bytes, std::size_t at);
std::uint32_t ReadLe32(const std::string& bytes, std::size_t at);
