// Smooth resizing of small pictures, such as a form's logo drawn at a higher DPI.
#pragma once

#include <cstdint>
#include <vector>

// Pixels are 0xAARRGGBB with premultiplied alpha, rows top-down without padding. Each output
// pixel is a tent-filtered mean of the source pixels around its centre: bilinear when
// enlarging, widened to cover every source pixel when shrinking. Edges repeat their pixels.
// Returns width * height pixels; an empty vector when a size is not positive.
std::vector<std::uint32_t> ResamplePremultiplied(const std::vector<std::uint32_t>& source,
                                                 int sourceWidth, int sourceHeight, int width,
                                                 int height);
