// A picture: a bitmap or an icon stored in the form description.
#pragma once

#include "Controls.h"

#include <cstdint>
#include <vector>

class TImage : public TWinControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    const char* ClassName() const override { return "TImage"; }

    bool HasPicture() const { return FBitmap || FIcon; }

    void ReadProperty(const TFormProperty& prop, TFormReader& reader) override;
    void Dispatch(TMessage& msg) override;
    // The picture is drawn scaled by the same factor as the box, smoothly.
    void ChangeScale(int M, int D) override;

protected:
    void CreateParams(TCreateParams& params) override;

private:
    void LoadPicture(const std::string& data); // throws Exception on a damaged picture
    void LoadBitmap(const std::string& bmp);
    void LoadIcon(const std::string& ico);
    void Draw(const DRAWITEMSTRUCT& item);
    void DrawScaled(HDC dc, int width, int height);
    // The picture as premultiplied 0xAARRGGBB pixels, top row first.
    std::vector<std::uint32_t> Pixels() const;
    void FreeScaled();

    HBITMAP FBitmap = nullptr;
    HICON FIcon = nullptr;
    int FPictureWidth = 0, FPictureHeight = 0;
    bool FTransparent = false;
    // The scale the picture is drawn at, as a fraction, and the picture made for it.
    int FScaleM = 1, FScaleD = 1;
    HBITMAP FScaled = nullptr;
    int FScaledWidth = 0, FScaledHeight = 0;
};
