/*
 * Packs a .bmp or .ico file into the Picture.Data layout and unpacks it again, checking only the
 * file headers. WritePictureData validates through CheckFile, then prefixes the class name taken
 * from PictureClasses and, for a bitmap, its length; ReadPictureData matches the name against the
 * same table and checks and strips those prefixes.
 */
#include "Picture.h"

namespace {

struct TPictureClass {
    TPictureKind Kind;
    const char* Name;
};

const TPictureClass PictureClasses[] = {
    {TPictureKind::Bitmap, "TBitmap"},
    {TPictureKind::Icon, "TIcon"},
};

// Throws unless the bytes begin like a file of that kind: BMP needs the "BM" mark and room for
// both headers; ICO needs reserved 0, type 1, a nonzero image count and all its directory entries.
void CheckFile(TPictureKind kind, const std::string& file) {
    if (kind == TPictureKind::Bitmap) {
        // File header (14 bytes) and at least the smallest info header (12).
        if (file.size() < 26 || file.compare(0, 2, "BM") != 0)
            throw Exception("not a BMP file");
        const std::uint64_t size = file.size(); // wider than size_t on 32-bit hosts
        // The length has to fit the 4-byte size field that WritePictureData puts before a bitmap.
        if (size > 0xFFFFFFFFull)
            throw Exception("bitmap larger than 4 GiB");
    } else {
        // ICONDIR (6 bytes), then one 16-byte entry per image.
        if (file.size() < 6 || ReadLe16(file, 0) != 0 || ReadLe16(file, 2) != 1 ||
            ReadLe16(file, 4) == 0 || file.size() < 6 + 16 * std::size_t(ReadLe16(file, 4)))
            throw Exception("not an ICO file");
    }
}

} // namespace

std::uint16_t ReadLe16(const std::string& bytes, std::size_t at) {
    return std::uint16_t(static_cast<unsigned char>(bytes[at]) |
                         static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t ReadLe32(const std::string& bytes, std::size_t at) {
    return std::uint32_t(ReadLe16(bytes, at)) | std::uint32_t(ReadLe16(bytes, at + 2)) << 16;
}

std::string WritePictureData(TPictureKind kind, const std::string& fileBytes) {
    CheckFile(kind, fileBytes);
    std::string data;
    // The name is stored as a length byte and its characters, so "TBitmap" becomes byte 7 followed
    // by the seven letters.
    for (const TPictureClass& c : PictureClasses)
        if (c.Kind == kind)
            data = std::string(1, char(std::char_traits<char>::length(c.Name))) + c.Name;
    if (kind == TPictureKind::Bitmap) {
        const std::uint32_t n = std::uint32_t(fileBytes.size());
        for (int i = 0; i < 4; ++i)
            data.push_back(char(n >> (8 * i)));
    }
    return data + fileBytes;
}

TPictureFile ReadPictureData(const std::string& data) {
    // One byte plus as many as it counts must be present, so a length byte of 7 needs at least 8
    // bytes of data.
    if (data.empty() || static_cast<unsigned char>(data[0]) + 1u > data.size())
        throw Exception("picture data without a class name");
    const std::string name = data.substr(1, static_cast<unsigned char>(data[0]));
    const std::string rest = data.substr(1 + name.size());
    for (const TPictureClass& c : PictureClasses) {
        if (name != c.Name)
            continue;
        if (c.Kind == TPictureKind::Icon)
            return {c.Kind, rest};
        // The 4-byte size must equal exactly what follows it, so both trailing and missing bytes
        // are rejected.
        if (rest.size() < 4 || ReadLe32(rest, 0) != rest.size() - 4)
            throw Exception("bitmap size does not match its data");
        return {c.Kind, rest.substr(4)};
    }
    throw Exception("unsupported picture class " + name);
}
