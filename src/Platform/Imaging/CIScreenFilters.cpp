#include "Platform/Imaging/CIKernelFilter.h"
#include "Platform/Imaging/CIKernels.h"

namespace platform {

namespace {

const QString kInputAngle = QStringLiteral("inputAngle");
const QString kInputWidth = QStringLiteral("inputWidth");
const QString kInputSharpness = QStringLiteral("inputSharpness");
const QString kInputGCR = QStringLiteral("inputGCR");
const QString kInputUCR = QStringLiteral("inputUCR");

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegree = kTwoPi / 360;

// The screen's grid: coordinates from the centre, turned by −angle, in periods of the width.
struct Grid {
    QPointF centre;
    double cosine, sine, period;

    Grid(QPointF c, double angle, double width)
        : centre(c), cosine(std::cos(angle)), sine(std::sin(angle)), period(kTwoPi / std::max(1.0, width))
    {
    }
    QPointF at(double x, double y) const
    {
        const double dx = x - centre.x(), dy = y - centre.y();
        return {(dx * cosine + dy * sine) * period, (dy * cosine - dx * sine) * period};
    }
};

// Ink where the value stands above the pattern's threshold, softer as the sharpness falls.
float coverage(float value, float threshold, float softness)
{
    const float t = std::clamp((value - threshold) / softness + 0.5f, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

float softnessOf(double sharpness)
{
    return float(std::max(0.02, 1.0 - std::clamp(sharpness, 0.0, 1.0)));
}

// A grey screen: white where the luminance stands above the pattern at the pixel.
template <typename Pattern> CIImage greyScreen(const CIKernelFilter &f, Pattern pattern)
{
    const float softness = softnessOf(f.number(kInputSharpness));
    return ciPositionKernel(f.input(), [pattern, softness](double x, double y, QRgb p) {
        const CIPixel c = ciUnpremultiply(p);
        if (c.a == 0)
            return QRgb(0);
        const float g = coverage(ciLuminance(c), pattern(x, y), softness);
        return ciPremultiply({g, g, g, c.a});
    });
}

Grid gridOf(const CIKernelFilter &f, double extraAngle = 0)
{
    return Grid(f.point(kCIInputCenterKey), f.number(kInputAngle) + extraAngle, f.number(kInputWidth));
}

CIImage dotScreen(const CIKernelFilter &f)
{
    const Grid grid = gridOf(f);
    return greyScreen(f, [grid](double x, double y) {
        const QPointF q = grid.at(x, y);
        return float((std::cos(q.x()) + std::cos(q.y())) / 4 + 0.5);
    });
}

CIImage lineScreen(const CIKernelFilter &f)
{
    const Grid grid = gridOf(f);
    return greyScreen(f, [grid](double x, double y) { return float(std::cos(grid.at(x, y).y()) / 2 + 0.5); });
}

CIImage hatchedScreen(const CIKernelFilter &f)
{
    const Grid grid = gridOf(f);
    return greyScreen(f, [grid](double x, double y) {
        const QPointF q = grid.at(x, y);
        return float(std::max(std::cos(q.x()), std::cos(q.y())) / 2 + 0.5);
    });
}

CIImage circularScreen(const CIKernelFilter &f)
{
    const QPointF centre = f.point(kCIInputCenterKey);
    const double period = kTwoPi / std::max(1.0, f.number(kInputWidth));
    return greyScreen(f, [centre, period](double x, double y) {
        return float(std::cos(std::hypot(x - centre.x(), y - centre.y()) * period) / 2 + 0.5);
    });
}

// Cyan, magenta, yellow and black dots at their own angles; black replaces the shared grey by the GCR,
// and the colours give up what black took by the UCR.
CIImage cmykHalftone(const CIKernelFilter &f)
{
    const Grid grids[4] = {gridOf(f, 15 * kDegree), gridOf(f, 75 * kDegree), gridOf(f),
                           gridOf(f, 45 * kDegree)};
    const float softness = softnessOf(f.number(kInputSharpness));
    const float gcr = float(f.number(kInputGCR));
    const float ucr = float(f.number(kInputUCR));
    return ciPositionKernel(f.input(), [grids, softness, gcr, ucr](double x, double y, QRgb p) {
        const CIPixel c = ciUnpremultiply(p);
        if (c.a == 0)
            return QRgb(0);
        const float k = (1 - std::max({c.r, c.g, c.b})) * gcr;
        const float ink[4] = {1 - c.r - k * ucr, 1 - c.g - k * ucr, 1 - c.b - k * ucr, k};
        float cover[4];
        for (int i = 0; i < 4; ++i) {
            const QPointF q = grids[i].at(x, y);
            const float dot = float((std::cos(q.x()) + std::cos(q.y())) / 4 + 0.5);
            cover[i] = coverage(std::clamp(ink[i], 0.0f, 1.0f), 1 - dot, softness);
        }
        const float paper = 1 - cover[3];
        return ciPremultiply({(1 - cover[0]) * paper, (1 - cover[1]) * paper, (1 - cover[2]) * paper, c.a});
    });
}

CIFilterInputDescription widthInput()
{
    return ciScalarInput(kInputWidth, kCIAttributeTypeDistance, QStringLiteral("Width"), 6.0, 1.0, 1.0, 50.0);
}

CIFilterInputDescription sharpnessInput()
{
    return ciScalarInput(kInputSharpness, kCIAttributeTypeScalar, QStringLiteral("Sharpness"), 0.7, 0.0, 0.0,
                         1.0, 1.0);
}

} // namespace

const QList<CIKernelFilterEntry> &ciScreenFilterEntries()
{
    const QString halftone = QStringLiteral("CICategoryHalftoneEffect");
    static const QList<CIKernelFilterEntry> table{
        {{"CIDotScreen",
          "Dot Screen",
          ciStillCategories(halftone),
          {ciInputImage(), ciCenterInput(), ciAngleInput(), widthInput(), sharpnessInput()}},
         dotScreen},
        {{"CILineScreen",
          "Line Screen",
          ciStillCategories(halftone),
          {ciInputImage(), ciCenterInput(), ciAngleInput(), widthInput(), sharpnessInput()}},
         lineScreen},
        {{"CIHatchedScreen",
          "Hatched Screen",
          ciStillCategories(halftone),
          {ciInputImage(), ciCenterInput(), ciAngleInput(), widthInput(), sharpnessInput()}},
         hatchedScreen},
        {{"CICircularScreen",
          "Circular Screen",
          ciStillCategories(halftone),
          {ciInputImage(), ciCenterInput(), widthInput(), sharpnessInput()}},
         circularScreen},
        {{"CICMYKHalftone",
          "CMYK Halftone",
          ciStillCategories(halftone),
          {ciInputImage(), ciCenterInput(), widthInput(), ciAngleInput(), sharpnessInput(),
           ciScalarInput(kInputGCR, kCIAttributeTypeScalar, "Gray Component Replacement", 1.0, 0.0, 0.0, 1.0,
                         1.0),
           ciScalarInput(kInputUCR, kCIAttributeTypeScalar, "Under Color Removal", 0.5, 0.0, 0.0, 1.0, 1.0)}},
         cmykHalftone},
    };
    return table;
}

} // namespace platform
