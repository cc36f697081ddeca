#include "Platform/Imaging/CIKernelFilter.h"
#include "Platform/Imaging/CIKernels.h"

#include <array>

namespace platform {

namespace {

const QString kInputEV = QStringLiteral("inputEV");
const QString kInputSaturation = QStringLiteral("inputSaturation");
const QString kInputBrightness = QStringLiteral("inputBrightness");
const QString kInputContrast = QStringLiteral("inputContrast");
const QString kInputAngle = QStringLiteral("inputAngle");
const QString kInputColor = QStringLiteral("inputColor");
const QString kInputIntensity = QStringLiteral("inputIntensity");
const QString kInputLevels = QStringLiteral("inputLevels");
const QString kInputGradientImage = QStringLiteral("inputGradientImage");

// r' = m[0] r + m[1] g + m[2] b + m[3], and so on for g' and b', on unpremultiplied colours.
using Matrix = std::array<float, 12>;

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
constexpr float kLuma[3] = {0.2125f, 0.7154f, 0.0721f};

Matrix mix(const Matrix &a, const Matrix &b, float t)
{
    Matrix out;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = a[i] * (1 - t) + b[i] * t;
    return out;
}

// a after b.
Matrix compose(const Matrix &a, const Matrix &b)
{
    Matrix out{};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            float v = col == 3 ? a[size_t(row * 4 + 3)] : 0.0f;
            for (int k = 0; k < 3; ++k)
                v += a[size_t(row * 4 + k)] * b[size_t(k * 4 + col)];
            out[size_t(row * 4 + col)] = v;
        }
    }
    return out;
}

CIImage applyMatrix(const CIImage &input, const Matrix &m)
{
    if (m == kIdentity)
        return input;
    return ciPointKernel(input, [m](QRgb p) {
        const CIPixel c = ciUnpremultiply(p);
        if (c.a == 0)
            return QRgb(0);
        return ciPremultiply({m[0] * c.r + m[1] * c.g + m[2] * c.b + m[3],
                              m[4] * c.r + m[5] * c.g + m[6] * c.b + m[7],
                              m[8] * c.r + m[9] * c.g + m[10] * c.b + m[11], c.a});
    });
}

// The same curve on each unpremultiplied 8-bit channel; opaque pixels come through exactly.
CIImage applyCurve(const CIImage &input, const std::array<uint8_t, 256> &curve)
{
    return ciPointKernel(input, [curve](QRgb p) {
        const uint a = qAlpha(p);
        if (a == 0)
            return QRgb(0);
        auto channel = [&](uint v) {
            const uint straight = std::min(255u, (v * 255 + a / 2) / a);
            return int(std::min(a, (uint(curve[straight]) * a + 127) / 255));
        };
        return qRgba(channel(uint(qRed(p))), channel(uint(qGreen(p))), channel(uint(qBlue(p))), int(a));
    });
}

template <typename F> std::array<uint8_t, 256> curveOf(F f)
{
    std::array<uint8_t, 256> curve;
    for (int v = 0; v < 256; ++v)
        curve[size_t(v)] = uint8_t(ciChannel(float(f(v / 255.0))));
    return curve;
}

double decodeSrgb(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double encodeSrgb(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

CIImage exposure(const CIKernelFilter &f)
{
    const double gain = std::exp2(f.number(kInputEV));
    if (gain == 1.0)
        return f.input();
    return applyCurve(f.input(), curveOf([gain](double v) { return encodeSrgb(decodeSrgb(v) * gain); }));
}

CIImage colorControls(const CIKernelFilter &f)
{
    const float s = float(f.number(kInputSaturation));
    const float b = float(f.number(kInputBrightness));
    const float k = float(f.number(kInputContrast));
    Matrix saturation;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            saturation[size_t(row * 4 + col)] = (1 - s) * kLuma[col] + (row == col ? s : 0.0f);
        saturation[size_t(row * 4 + 3)] = 0;
    }
    const Matrix brightness = {1, 0, 0, b, 0, 1, 0, b, 0, 0, 1, b};
    const float offset = 0.5f * (1 - k);
    const Matrix contrast = {k, 0, 0, offset, 0, k, 0, offset, 0, 0, k, offset};
    return applyMatrix(f.input(), compose(contrast, compose(brightness, saturation)));
}

CIImage hueAdjust(const CIKernelFilter &f)
{
    const float a = float(f.number(kInputAngle));
    const float c = std::cos(a), s = std::sin(a);
    // A turn about the grey axis, luminance kept.
    const Matrix m = {0.213f + c * 0.787f - s * 0.213f, 0.715f - c * 0.715f - s * 0.715f,
                      0.072f - c * 0.072f + s * 0.928f, 0,
                      0.213f - c * 0.213f + s * 0.143f, 0.715f + c * 0.285f + s * 0.140f,
                      0.072f - c * 0.072f - s * 0.283f, 0,
                      0.213f - c * 0.213f - s * 0.787f, 0.715f - c * 0.715f + s * 0.715f,
                      0.072f + c * 0.928f + s * 0.072f, 0};
    return applyMatrix(f.input(), a == 0 ? kIdentity : m);
}

CIImage monochrome(const CIKernelFilter &f)
{
    const CIColor color = f.color(kInputColor);
    const float tint[3] = {float(color.red()), float(color.green()), float(color.blue())};
    Matrix m{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m[size_t(row * 4 + col)] = tint[row] * kLuma[col];
    return applyMatrix(f.input(), mix(kIdentity, m, float(f.number(kInputIntensity))));
}

CIImage sepia(const CIKernelFilter &f)
{
    const Matrix m = {0.393f, 0.769f, 0.189f, 0, 0.349f, 0.686f, 0.168f, 0, 0.272f, 0.534f, 0.131f, 0};
    return applyMatrix(f.input(), mix(kIdentity, m, float(f.number(kInputIntensity))));
}

CIImage invert(const CIKernelFilter &f)
{
    return applyCurve(f.input(), curveOf([](double v) { return 1.0 - v; }));
}

CIImage posterize(const CIKernelFilter &f)
{
    const double steps = std::max(1.0, std::round(f.number(kInputLevels)) - 1.0);
    return applyCurve(f.input(), curveOf([steps](double v) { return std::round(v * steps) / steps; }));
}

CIImage colorMap(const CIKernelFilter &f)
{
    const CIImage gradient = f.image(kInputGradientImage);
    if (gradient.isNull() || gradient.isInfinite())
        return f.inputForMissing(kInputGradientImage);
    // The gradient's middle row, left to right, indexed by luminance.
    const QRect extent = ciIntegralRect(gradient.extent());
    const QImage row =
        gradient.render(QRect(extent.x(), extent.y() + extent.height() / 2, extent.width(), 1));
    if (row.isNull())
        return f.inputForMissing(kInputGradientImage);
    std::array<CIPixel, 256> table;
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = ciUnpremultiply(row.pixel(std::min(row.width() - 1, i * row.width() / 256), 0));
    return ciPointKernel(f.input(), [table](QRgb p) {
        const CIPixel c = ciUnpremultiply(p);
        if (c.a == 0)
            return QRgb(0);
        CIPixel out = table[size_t(std::min(255u, ciChannel(ciLuminance(c))))];
        out.a *= c.a;
        return ciPremultiply(out);
    });
}

CIImage constantColor(const CIKernelFilter &f)
{
    const CIColor c = f.color(kInputColor);
    return CIImage::imageWithColor(Color::colorWithDeviceRed(c.red(), c.green(), c.blue(), c.alpha()));
}

CIFilterInputDescription intensityInput()
{
    return ciScalarInput(kInputIntensity, kCIAttributeTypeScalar, QStringLiteral("Intensity"), 1.0, 0.0, 0.0,
                         1.0);
}

} // namespace

const QList<CIKernelFilterEntry> &ciColorFilterEntries()
{
    const QString adjust = QStringLiteral("CICategoryColorAdjustment");
    const QString effect = QStringLiteral("CICategoryColorEffect");
    static const QList<CIKernelFilterEntry> table{
        {{"CIExposureAdjust",
          "Exposure Adjust",
          ciStillCategories(adjust),
          {ciInputImage(),
           ciNumberInput(kInputEV, kCIAttributeTypeScalar, "EV", 0.0, 0.0, {}, {}, -10.0, 10.0)}},
         exposure},
        {{"CIColorControls",
          "Color Controls",
          ciStillCategories(adjust),
          {ciInputImage(),
           ciScalarInput(kInputSaturation, kCIAttributeTypeScalar, "Saturation", 1.0, 0.0, 0.0, 2.0),
           ciScalarInput(kInputBrightness, kCIAttributeTypeScalar, "Brightness", 0.0, -1.0, -1.0, 1.0),
           ciScalarInput(kInputContrast, kCIAttributeTypeScalar, "Contrast", 1.0, 0.0, 0.25, 4.0)}},
         colorControls},
        {{"CIHueAdjust", "Hue Adjust", ciStillCategories(adjust), {ciInputImage(), ciAngleInput()}},
         hueAdjust},
        {{"CIColorMonochrome",
          "Color Monochrome",
          ciStillCategories(effect),
          {ciInputImage(), ciColorInput(kInputColor, CIColor(0.6, 0.45, 0.3, 1.0)), intensityInput()}},
         monochrome},
        {{"CISepiaTone", "Sepia Tone", ciStillCategories(effect), {ciInputImage(), intensityInput()}}, sepia},
        {{"CIColorInvert", "Color Invert", ciStillCategories(effect), {ciInputImage()}}, invert},
        {{"CIColorMap",
          "Color Map",
          ciStillCategories(effect),
          {ciInputImage(), ciImageInput(kInputGradientImage, "Gradient Image")}},
         colorMap},
        {{"CIColorPosterize",
          "Color Posterize",
          ciStillCategories(effect),
          {ciInputImage(),
           ciScalarInput(kInputLevels, kCIAttributeTypeScalar, "Levels", 6.0, 2.0, 2.0, 30.0, 256.0)}},
         posterize},
        {{"CIConstantColorGenerator",
          "Constant Color",
          {"CICategoryGenerator", kCICategoryStillImage, kCICategoryBuiltIn},
          {ciColorInput(kInputColor, CIColor(1, 0, 0, 1))}},
         constantColor},
    };
    return table;
}

} // namespace platform
