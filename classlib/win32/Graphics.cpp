/*
 * Converts colour values, maps colour names and reads colour and font properties from a form
 * description. TFont holds a cached GDI font built from its settings. Every setter stores its
 * value and then calls Changed. Changed drops the cached handle only when the change affects
 * metrics, so the next Handle() call rebuilds it, and it reports the change through OnChange.
 */
#include "Graphics.h"
#include "FormReader.h"

#include <map>

COLORREF ColorToRGB(TColor color) {
    // A system colour has every bit of its high byte set, and its low byte is a COLOR_xxx index:
    // clBtnFace gives GetSysColor(COLOR_BTNFACE). clNone, 0x1FFFFFFF, fails this test and comes
    // out as 0x00FFFFFF.
    if ((color & clSystemColor) == clSystemColor)
        return GetSysColor(color & 0xFF);
    // A plain colour keeps only its low 24 bits, 0x00BBGGRR, which is already a COLORREF.
    return static_cast<COLORREF>(color) & 0x00FFFFFF;
}

bool IdentToColor(const std::string& name, TColor& color) {
    static const std::map<std::string, TColor> names = {
        {"clBtnFace", clBtnFace}, {"clWindow", clWindow}, {"clWindowText", clWindowText},
        {"clBtnText", clBtnText}, {"clBlack", clBlack},   {"clMaroon", clMaroon},
        {"clGreen", clGreen},     {"clNavy", clNavy},     {"clGray", clGray},
        {"clSilver", clSilver},   {"clRed", clRed},       {"clBlue", clBlue},
        {"clWhite", clWhite},     {"clNone", clNone},
    };
    auto it = names.find(name);
    if (it == names.end())
        return false;
    color = it->second;
    return true;
}

TColor ReadColor(const TFormProperty& prop, const TFormReader& reader) {
    // A numeric value is taken as a colour as it stands; any other value must be a name known to
    // IdentToColor.
    if (prop.Value.IsInteger())
        return static_cast<int>(prop.Value.Int);
    TColor color;
    if (!IdentToColor(reader.Ident(prop), color))
        reader.Fail(prop, "unknown colour '" + prop.Value.Bytes + "'");
    return color;
}

TFont::~TFont() {
    if (FHandle)
        DeleteObject(FHandle);
}

void TFont::Assign(const TFont& other) {
    FName = other.FName;
    FHeight = other.FHeight;
    FColor = other.FColor;
    FCharset = other.FCharset;
    Changed(true);
}

void TFont::Changed(bool metrics) {
    // Only metric changes drop the handle; a colour is not part of LOGFONT, so the same GDI font
    // still serves.
    if (metrics && FHandle) {
        DeleteObject(FHandle);
        FHandle = nullptr;
    }
    // Listeners learn whether the metrics changed, so they can skip a relayout on a colour-only
    // change.
    if (OnChange)
        OnChange(metrics);
}

HFONT TFont::Handle() {
    if (!FHandle) {
        LOGFONTW lf = {};
        lf.lfHeight = FHeight;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = static_cast<BYTE>(FCharset);
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        lf.lfPitchAndFamily = DEFAULT_PITCH;
        const std::wstring face = AnsiToWide(FName);
        // lstrcpynW cuts a longer face name to LF_FACESIZE - 1 characters and always ends it with
        // a zero.
        lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
        FHandle = CreateFontIndirectW(&lf);
    }
    return FHandle;
}

void TFont::ReadProperty(const std::string& name, const TFormProperty& prop, TFormReader& reader) {
    if (name == "Name") {
        SetName(reader.String(prop));
    } else if (name == "Height") {
        SetHeight(reader.Integer(prop));
    } else if (name == "Size") {
        // Points become a negative pixel height at 96 DPI, which asks for the character height
        // rather than the cell height: Size 8 gives -MulDiv(8, 96, 72) = -11.
        SetHeight(-MulDiv(reader.Integer(prop), 96, 72));
    } else if (name == "Color") {
        SetColor(ReadColor(prop, reader));
    } else if (name == "Charset") {
        // A charset is either a number or one of three names.
        if (prop.Value.IsInteger())
            SetCharset(reader.Integer(prop));
        else
            SetCharset(reader.Enum(prop, {{"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                          {"ANSI_CHARSET", ANSI_CHARSET},
                                          {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET}}));
    } else if (name == "Style") {
        // An empty style set is accepted; any style in it is rejected.
        if (!reader.Set(prop).empty())
            reader.Fail(prop, "font styles are not supported");
    } else {
        reader.Unknown(prop);
    }
}
