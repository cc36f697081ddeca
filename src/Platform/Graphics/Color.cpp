#include "Platform/Graphics/Color.h"

#include <algorithm>

namespace platform {

Color::Color(ColorSpace space, double r, double g, double b, double a)
    : mColorSpace(space), mRed(r), mGreen(g), mBlue(b), mAlpha(a)
{
}

Color Color::colorWithCalibratedRed(double red, double green, double blue, double alpha)
{
    return Color(ColorSpace::CalibratedRGB, red, green, blue, alpha);
}

Color Color::colorWithDeviceRed(double red, double green, double blue, double alpha)
{
    return Color(ColorSpace::DeviceRGB, red, green, blue, alpha);
}

Color Color::colorWithCalibratedWhite(double white, double alpha)
{
    return Color(ColorSpace::CalibratedWhite, white, 0.0, 0.0, alpha);
}

Color Color::fromQColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return colorWithDeviceRed(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

double Color::whiteComponent() const
{
    if (!isRGB())
        return mRed;
    return 0.299 * mRed + 0.587 * mGreen + 0.114 * mBlue;
}

void Color::getRed(double *red, double *green, double *blue, double *alpha) const
{
    if (red)
        *red = redComponent();
    if (green)
        *green = greenComponent();
    if (blue)
        *blue = blueComponent();
    if (alpha)
        *alpha = mAlpha;
}

Color Color::colorUsingCalibratedRGB() const
{
    return colorWithCalibratedRed(redComponent(), greenComponent(), blueComponent(), mAlpha);
}

Color Color::colorWithAlphaComponent(double alpha) const
{
    Color copy = *this;
    copy.mAlpha = alpha;
    return copy;
}

QColor Color::toQColor() const
{
    auto unit = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(redComponent()), unit(greenComponent()), unit(blueComponent()),
                            unit(mAlpha));
}

bool Color::operator==(const Color &other) const
{
    if (mColorSpace != other.mColorSpace || mAlpha != other.mAlpha || mRed != other.mRed)
        return false;
    return !isRGB() || (mGreen == other.mGreen && mBlue == other.mBlue);
}

} // namespace platform
