/*
 * TImage is an owner-drawn Static control that decodes a BMP or icon from the description's
 * Picture.Data, keeps it as a GDI bitmap or icon, and paints it on RM_DRAWITEM. At scale 1 it
 * draws the picture directly. ChangeScale accumulates a reduced fraction FScaleM/FScaleD; when
 * that fraction is not 1, Draw turns the picture into premultiplied pixels, resamples them, caches
 * the result in the DIB section FScaled and alpha-blends it. ChangeScale frees that cache, so the
 * next paint rebuilds it at the new size.
 */
#include "Image.h"
#include "FormReader.h"
#include "Picture.h"
#include "Resample.h"

#include <cstring>
#include <numeric>

TImage::TImage(TComponent* AOwner) : TWinControl(AOwner) {
    // The box takes its parent's colour; Draw fills the item with Brush() before drawing the
    // picture.
    FParentColor = true;
}

TImage::~TImage() {
    FreeScaled();
    if (FBitmap)
        DeleteObject(FBitmap);
    if (FIcon)
        DestroyIcon(FIcon);
}

void TImage::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.UseSystemClass(L"Static");
    // Drawn by the image itself, so the window keeps its own size instead of the picture's.
    params.Style |= SS_OWNERDRAW;
}

void TImage::ReadProperty(const TFormProperty& prop, TFormReader& reader) {
    if (prop.Name == "Picture.Data") {
        // EReadError passes through unchanged; any other Exception raised while decoding is
        // reported against this property by the reader.
        try {
            LoadPicture(reader.Binary(prop));
        } catch (const EReadError&) {
            throw;
        } catch (const Exception& e) {
            reader.Fail(prop, e.Message);
        }
    } else if (prop.Name == "Transparent") {
        FTransparent = reader.Boolean(prop);
    } else {
        TWinControl::ReadProperty(prop, reader);
    }
}

void TImage::LoadPicture(const std::string& data) {
    // The kind of the stored picture picks the decoder.
    const TPictureFile picture = ReadPictureData(data);
    if (picture.Kind == TPictureKind::Bitmap)
        LoadBitmap(picture.Bytes);
    else
        LoadIcon(picture.Bytes);
}

void TImage::LoadBitmap(const std::string& bmp) {
    // The file must hold at least the 14-byte file header and a BITMAPINFOHEADER, and must start
    // with the "BM" signature.
    if (bmp.size() < 14 + sizeof(BITMAPINFOHEADER) || bmp[0] != 'B' || bmp[1] != 'M')
        throw Exception("not a BMP file");
    // The file header's offset of the pixel bits, measured from the start of the file.
    const std::uint32_t bitsAt = ReadLe32(bmp, 10);
    BITMAPINFOHEADER header;
    std::memcpy(&header, bmp.data() + 14, sizeof header);
    const int width = header.biWidth;
    // A negative biHeight marks a top-down bitmap; only its magnitude is the picture's height.
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const int bpp = header.biBitCount;
    if (header.biSize < sizeof header || width <= 0 || height <= 0 || width > 4096 ||
        height > 4096 || header.biCompression != BI_RGB ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
        throw Exception("unsupported BMP format");
    // Each row is padded to a multiple of 4 bytes: a width of 10 at 24 bpp gives ((240 + 31) / 32)
    // * 4 = 32 bytes.
    const size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
    // Palette entries: biClrUsed when set, otherwise 2^bpp, so 8 bpp with biClrUsed 0 gives 256;
    // depths above 8 bits have no palette.
    const size_t colours = bpp <= 8 ? (header.biClrUsed ? header.biClrUsed : 1u << bpp) : 0;
    const size_t infoSize = header.biSize + colours * sizeof(RGBQUAD);
    // The header and palette must fit in the file, the bits offset must lie inside it, and every
    // row must fit after that offset.
    if (colours > 256 || 14 + infoSize > bmp.size() || bitsAt > bmp.size() ||
        bmp.size() - bitsAt < stride * static_cast<size_t>(height))
        throw Exception("BMP data is truncated");
    const auto* info = reinterpret_cast<const BITMAPINFO*>(bmp.data() + 14);
    const HDC screen = GetDC(nullptr);
    // Makes a screen-compatible bitmap initialised from the file's bits and palette.
    FBitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bmp.data() + bitsAt, info,
                             DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (!FBitmap)
        throw Exception("cannot make a bitmap of the picture");
    // The size is recorded only once the bitmap exists.
    FPictureWidth = width;
    FPictureHeight = height;
}

void TImage::LoadIcon(const std::string& ico) {
    // ICONDIR (6 bytes) and the first ICONDIRENTRY (16 bytes).
    if (ico.size() < 22 || ReadLe16(ico, 0) != 0 || ReadLe16(ico, 2) != 1 || ReadLe16(ico, 4) == 0)
        throw Exception("not an icon file");
    // The first entry's bytes-in-resource and image-offset fields sit at bytes 8 and 12 of the
    // entry.
    const std::uint32_t size = ReadLe32(ico, 6 + 8);
    const std::uint32_t offset = ReadLe32(ico, 6 + 12);
    // Comparing size with the bytes left after offset, once offset is known to be in range, keeps
    // offset + size from wrapping.
    if (offset > ico.size() || size > ico.size() - offset || size < sizeof(BITMAPINFOHEADER))
        throw Exception("icon data is truncated");
    // A width or height byte of 0 stands for 256.
    const int width = static_cast<unsigned char>(ico[6]) ? static_cast<unsigned char>(ico[6]) : 256;
    const int height =
        static_cast<unsigned char>(ico[7]) ? static_cast<unsigned char>(ico[7]) : 256;
    std::string image = ico.substr(offset, size); // the API wants a writable, aligned copy
    FIcon = CreateIconFromResourceEx(reinterpret_cast<PBYTE>(&image[0]), size, TRUE, 0x00030000,
                                     width, height, LR_DEFAULTCOLOR);
    if (!FIcon)
        throw Exception("cannot make an icon of the picture");
    FPictureWidth = width;
    FPictureHeight = height;
}

// The fractions multiply and are reduced: 3/2 followed by 2/3 gives 6/6 and then 1/1, so Draw goes
// back to the unscaled path.
void TImage::ChangeScale(int M, int D) {
    TWinControl::ChangeScale(M, D);
    FScaleM *= M;
    FScaleD *= D;
    const int common = std::gcd(FScaleM, FScaleD);
    FScaleM /= common;
    FScaleD /= common;
    // The cached picture was made for the old size.
    FreeScaled();
    if (FHandle)
        InvalidateRect(FHandle, nullptr, TRUE);
}

void TImage::FreeScaled() {
    if (FScaled)
        DeleteObject(FScaled);
    // Reset in every case, so a second call does nothing.
    FScaled = nullptr;
}

namespace {
// The header of a 32-bit bitmap whose first row is its top.
BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks for rows top row first.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// 32-bit top-down pixels of a bitmap, 0x00RRGGBB (or with its own alpha in a 32-bit bitmap).
std::vector<std::uint32_t> BitmapPixels(HBITMAP bitmap, int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    BITMAPINFO info = TopDown32(width, height);
    const HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // A partial read counts as a failure; callers treat an empty vector as no picture.
    if (rows != height)
        pixels.clear();
    return pixels;
}

// Each of B, G and R is scaled by alpha / 255 with rounding, and alpha goes in the top byte: a
// channel of 200 at alpha 128 gives (25600 + 127) / 255 = 100.
std::uint32_t Premultiplied(std::uint32_t rgb, std::uint32_t alpha) {
    std::uint32_t p = alpha << 24;
    for (int c = 0; c < 3; ++c)
        p |= (((rgb >> (8 * c)) & 0xFF) * alpha + 127) / 255 << (8 * c);
    return p;
}
} // namespace

std::vector<std::uint32_t> TImage::Pixels() const {
    std::vector<std::uint32_t> pixels;
    if (FBitmap) {
        pixels = BitmapPixels(FBitmap, FPictureWidth, FPictureHeight);
        if (pixels.empty())
            return pixels;
        // As drawn at its own size: the bottom-left pixel's colour lets the background through.
        const std::uint32_t key = pixels[pixels.size() - FPictureWidth] & 0xFFFFFF;
        for (std::uint32_t& p : pixels)
            p = FTransparent && (p & 0xFFFFFF) == key ? 0 : Premultiplied(p & 0xFFFFFF, 255);
    } else if (FIcon) {
        ICONINFO info;
        // GetIconInfo hands back bitmaps that the caller must delete, which happens just below.
        if (!GetIconInfo(FIcon, &info))
            return pixels;
        // A colour icon keeps its colours and its mask in two bitmaps; an icon with an alpha
        // channel carries its own.
        const bool colour = info.hbmColor != nullptr;
        if (colour)
            pixels = BitmapPixels(info.hbmColor, FPictureWidth, FPictureHeight);
        const std::vector<std::uint32_t> mask =
            BitmapPixels(info.hbmMask, FPictureWidth, colour ? FPictureHeight : FPictureHeight * 2);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        if (mask.empty() || (colour && pixels.empty()))
            return {};
        if (!colour) // a monochrome icon: the mask's second half is its picture
            pixels.assign(mask.begin() + static_cast<long>(mask.size() / 2), mask.end());
        // If any pixel has a nonzero alpha byte, the icon's own alpha is used; otherwise a set
        // mask bit makes the pixel transparent and a clear one makes it opaque.
        bool alpha = false;
        for (std::uint32_t p : pixels)
            alpha = alpha || (p >> 24) != 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const std::uint32_t a = alpha ? pixels[i] >> 24 : (mask[i] & 0xFFFFFF) ? 0 : 255;
            pixels[i] = Premultiplied(pixels[i] & 0xFFFFFF, a);
        }
    }
    return pixels;
}

void TImage::DrawScaled(HDC dc, int width, int height) {
    // Built once per scale and kept until ChangeScale or the destructor frees it.
    if (!FScaled) {
        const std::vector<std::uint32_t> scaled =
            ResamplePremultiplied(Pixels(), FPictureWidth, FPictureHeight, width, height);
        // If resampling yields nothing, the picture is not drawn for this paint.
        if (scaled.empty())
            return;
        BITMAPINFO info = TopDown32(width, height);
        void* bits = nullptr;
        FScaled = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!FScaled)
            return;
        // One copy is enough because both sides are top-down 32-bit rows, which never need
        // padding.
        std::memcpy(bits, scaled.data(), scaled.size() * sizeof scaled[0]);
        FScaledWidth = width;
        FScaledHeight = height;
    }
    const HDC mem = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(mem, FScaled);
    // AC_SRC_ALPHA with a constant alpha of 255 makes each pixel's premultiplied alpha govern the
    // blend.
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(dc, 0, 0, FScaledWidth, FScaledHeight, mem, 0, 0, FScaledWidth, FScaledHeight,
                  blend);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void TImage::Draw(const DRAWITEMSTRUCT& item) {
    const HDC dc = item.hDC;
    FillRect(dc, &item.rcItem, Brush());
    // A picture of either kind takes the scaled path whenever the fraction is not 1.
    if (FScaleM != FScaleD && HasPicture()) {
        DrawScaled(dc, MulDiv(FPictureWidth, FScaleM, FScaleD),
                   MulDiv(FPictureHeight, FScaleM, FScaleD));
    } else if (FIcon) {
        DrawIconEx(dc, 0, 0, FIcon, FPictureWidth, FPictureHeight, 0, nullptr, DI_NORMAL);
    } else if (FBitmap) {
        const HDC mem = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(mem, FBitmap);
        if (FTransparent) {
            // The bottom-left pixel's colour is the one that lets the background through.
            const COLORREF key = GetPixel(mem, 0, FPictureHeight - 1);
            GdiTransparentBlt(dc, 0, 0, FPictureWidth, FPictureHeight, mem, 0, 0, FPictureWidth,
                              FPictureHeight, key);
        } else {
            BitBlt(dc, 0, 0, FPictureWidth, FPictureHeight, mem, 0, 0, SRCCOPY);
        }
        // The old object is put back before the DC is deleted, so the bitmap is not left selected
        // in a deleted DC.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
}

void TImage::Dispatch(TMessage& msg) {
    // The parent forwards WM_DRAWITEM with the DRAWITEMSTRUCT in LParam; a Result of TRUE reports
    // that the item was drawn.
    if (msg.Msg == RM_DRAWITEM) {
        Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam));
        msg.Result = TRUE;
        return;
    }
    TWinControl::Dispatch(msg);
}
