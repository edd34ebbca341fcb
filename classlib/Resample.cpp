/*
 * Resizes a premultiplied 32-bit image in two separable passes with a tent filter. Taps computes,
 * once per axis, the first source index and normalised weights for each output position;
 * ResamplePremultiplied applies the horizontal taps to every source row into a float buffer, then
 * the vertical taps down that buffer, rounding to bytes only at the end.
 */
#include "Resample.h"

#include <algorithm>
#include <cmath>

namespace {

// One axis: for every output position, the source positions it reads and their weights.
struct Tap {
    int From;
    std::vector<float> Weights;
};

// When shrinking, the radius grows to the source-to-target ratio, and weights are divided by their
// sum so each tap adds up to one. For 4 source pixels into 2, output 0 has centre 0.5 and radius 2
// and reads sources -1..2 with weights 0.125, 0.375, 0.375, 0.125.
std::vector<Tap> Taps(int source, int target) {
    const double step = static_cast<double>(source) / target;
    const double radius = std::max(1.0, step);
    std::vector<Tap> taps(static_cast<size_t>(target));
    for (int i = 0; i < target; ++i) {
        // Output centre in source coordinates: enlarging 2 pixels to 4 gives -0.25 for output 0,
        // which reads sources -1 and 0 with weights 0.25 and 0.75.
        const double centre = (i + 0.5) * step - 0.5;
        const int from = static_cast<int>(std::ceil(centre - radius));
        const int to = static_cast<int>(std::floor(centre + radius));
        Tap& tap = taps[static_cast<size_t>(i)];
        tap.From = from;
        double sum = 0;
        for (int j = from; j <= to; ++j) {
            const double w = std::max(0.0, 1.0 - std::abs(j - centre) / radius);
            tap.Weights.push_back(static_cast<float>(w));
            sum += w;
        }
        for (float& w : tap.Weights)
            w = static_cast<float>(w / sum);
    }
    return taps;
}

// Indices before 0 or past the end read the edge pixel; limit is positive because the caller
// rejects non-positive sizes.
int Clamp(int v, int limit) {
    return std::min(std::max(v, 0), limit - 1);
}

} // namespace

std::vector<std::uint32_t> ResamplePremultiplied(const std::vector<std::uint32_t>& source,
                                                 int sourceWidth, int sourceHeight, int width,
                                                 int height) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0 ||
        source.size() < static_cast<size_t>(sourceWidth) * static_cast<size_t>(sourceHeight))
        return {};
    const std::vector<Tap> across = Taps(sourceWidth, width);
    const std::vector<Tap> down = Taps(sourceHeight, height);

    // Rows first, kept as floats so that the second pass rounds only once.
    std::vector<float> rows(static_cast<size_t>(width) * sourceHeight * 4);
    for (int y = 0; y < sourceHeight; ++y) {
        const std::uint32_t* line = &source[static_cast<size_t>(y) * sourceWidth];
        for (int x = 0; x < width; ++x) {
            const Tap& tap = across[static_cast<size_t>(x)];
            float* out = &rows[(static_cast<size_t>(y) * width + x) * 4];
            for (size_t k = 0; k < tap.Weights.size(); ++k) {
                const std::uint32_t p = line[Clamp(tap.From + static_cast<int>(k), sourceWidth)];
                // Each of the four bytes is filtered as a channel of its own.
                for (int c = 0; c < 4; ++c)
                    out[c] += tap.Weights[k] * static_cast<float>((p >> (8 * c)) & 0xFF);
            }
        }
    }

    std::vector<std::uint32_t> result(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const Tap& tap = down[static_cast<size_t>(y)];
        for (int x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < tap.Weights.size(); ++k) {
                const int row = Clamp(tap.From + static_cast<int>(k), sourceHeight);
                const float* in = &rows[(static_cast<size_t>(row) * width + x) * 4];
                for (int c = 0; c < 4; ++c)
                    sum[c] += tap.Weights[k] * in[c];
            }
            std::uint32_t p = 0;
            for (int c = 0; c < 4; ++c) {
                // Rounding and clamping keep each channel within a byte.
                const long v = std::lround(sum[c]);
                p |= static_cast<std::uint32_t>(std::min(std::max(v, 0L), 255L)) << (8 * c);
            }
            result[static_cast<size_t>(y) * width + x] = p;
        }
    }
    return result;
}
