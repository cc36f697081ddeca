#include "Platform/Imaging/CIKernelFilter.h"
#include "Platform/Imaging/CIKernels.h"

namespace platform {

namespace {

const QString kInputRadius = QStringLiteral("inputRadius");
const QString kInputIntensity = QStringLiteral("inputIntensity");
const QString kInputNRNoiseLevel = QStringLiteral("inputNRNoiseLevel");
const QString kInputNRSharpness = QStringLiteral("inputNRSharpness");
const QString kInputEdgeIntensity = QStringLiteral("inputEdgeIntensity");
const QString kInputThreshold = QStringLiteral("inputThreshold");
const QString kInputContrast = QStringLiteral("inputContrast");

CIImage blurred(const CIImage &input, double sigma)
{
    return ciSeparableConvolution(input, ciGaussianWeights(sigma), ciGaussianWeights(sigma));
}

// The Sobel slope of the luminance of a 3 × 3 neighbourhood, in levels (0 to about 255 for a hard edge).
float luminanceSlope(const CIPixel *n)
{
    float l[9];
    for (int i = 0; i < 9; ++i)
        l[i] = ciLuminance(n[i]) * n[i].a;
    const float gx = (l[2] + 2 * l[5] + l[8]) - (l[0] + 2 * l[3] + l[6]);
    const float gy = (l[0] + 2 * l[1] + l[2]) - (l[6] + 2 * l[7] + l[8]);
    return std::sqrt(gx * gx + gy * gy) / 4 * 255;
}

// The input screened with its own blurred copy: bright parts glow into their surroundings.
CIImage bloom(const CIKernelFilter &f)
{
    const auto strength = uint(std::lround(std::clamp(f.number(kInputIntensity), 0.0, 1.0) * 256));
    if (strength == 0)
        return f.input();
    return ciCombineKernel(f.input(), blurred(f.input(), f.number(kInputRadius)), [strength](QRgb p, QRgb q) {
        auto channel = [&](int shift) {
            const uint a = (p >> shift) & 0xff;
            const uint b = ((((q >> shift) & 0xff) * strength) >> 8);
            return std::min(255u, a + b - (a * b + 127) / 255) << shift;
        };
        return channel(24) | channel(16) | channel(8) | channel(0);
    });
}

// Black lines on a transparent ground where the smoothed picture's slope, times the edge intensity,
// passes the threshold; the contrast sets how fast the lines turn opaque.
CIImage lineOverlay(const CIKernelFilter &f)
{
    const float noise = float(f.number(kInputNRNoiseLevel));
    const float sharpness = float(f.number(kInputNRSharpness));
    const float gain = float(f.number(kInputEdgeIntensity));
    const float threshold = float(f.number(kInputThreshold));
    const float contrast = float(f.number(kInputContrast));
    CIImage smooth = f.input();
    if (noise > 0 || sharpness > 0) {
        smooth = ciCombineKernel(f.input(), blurred(f.input(), 1.0), [noise, sharpness](QRgb p, QRgb q) {
            const CIPixel c = ciUnpremultiply(p), b = ciUnpremultiply(q);
            const float keep =
                noise > 0 ? std::clamp(std::abs(ciLuminance(c) - ciLuminance(b)) / noise, 0.0f, 1.0f) : 1.0f;
            auto channel = [&](float cv, float bv) { return bv + (cv + sharpness * (cv - bv) - bv) * keep; };
            return ciPremultiply({channel(c.r, b.r), channel(c.g, b.g), channel(c.b, b.b), c.a});
        });
    }
    return ciNeighbourhoodKernel(smooth, [gain, threshold, contrast](const CIPixel *n) {
        const float alpha =
            std::clamp((luminanceSlope(n) * gain - threshold) * contrast, 0.0f, 1.0f) * n[4].a;
        return ciPremultiply({0, 0, 0, alpha});
    });
}

// White cut lines where the picture, smoothed over the radius, changes: a woodcut on a transparent ground.
CIImage edgeWork(const CIKernelFilter &f)
{
    const double radius = f.number(kInputRadius);
    return ciNeighbourhoodKernel(blurred(f.input(), std::max(0.5, radius / 2)), [radius](const CIPixel *n) {
        const float slope = luminanceSlope(n) * float(std::max(1.0, radius));
        const float t = std::clamp((slope - 12.0f) / 24.0f, 0.0f, 1.0f) * n[4].a;
        return ciPremultiply({1, 1, 1, t});
    });
}

} // namespace

const QList<CIKernelFilterEntry> &ciRecipeFilterEntries()
{
    static const QList<CIKernelFilterEntry> table{
        {{"CIBloom",
          "Bloom",
          ciStillCategories(kCICategoryStylize),
          {ciInputImage(),
           ciScalarInput(kInputRadius, kCIAttributeTypeDistance, "Radius", 10.0, 0.0, 0.0, 100.0, 2000.0),
           ciScalarInput(kInputIntensity, kCIAttributeTypeScalar, "Intensity", 1.0, 0.0, 0.0, 1.0)}},
         bloom},
        {{"CILineOverlay",
          "Line Overlay",
          ciStillCategories(kCICategoryStylize),
          {ciInputImage(),
           ciScalarInput(kInputNRNoiseLevel, kCIAttributeTypeScalar, "NR Noise Level", 0.07, 0.0, 0.0, 0.1),
           ciScalarInput(kInputNRSharpness, kCIAttributeTypeScalar, "NR Sharpness", 0.71, 0.0, 0.0, 2.0),
           ciScalarInput(kInputEdgeIntensity, kCIAttributeTypeScalar, "Edge Intensity", 1.0, 0.0, 0.0, 200.0),
           ciScalarInput(kInputThreshold, kCIAttributeTypeScalar, "Threshold", 0.1, 0.0, 0.0, 1.0),
           ciScalarInput(kInputContrast, kCIAttributeTypeScalar, "Contrast", 50.0, 0.0, 0.25, 200.0)}},
         lineOverlay},
        {{"CIEdgeWork",
          "Edge Work",
          ciStillCategories(kCICategoryStylize),
          {ciInputImage(),
           ciScalarInput(kInputRadius, kCIAttributeTypeDistance, "Radius", 3.0, 0.0, 0.0, 20.0, 200.0)}},
         edgeWork},
    };
    return table;
}

} // namespace platform
