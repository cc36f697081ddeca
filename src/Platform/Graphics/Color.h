#pragma once

#include <QColor>

namespace platform {

// A colour with exact double components in its own colour space. Components are kept as given (a colour
// read from a document and written back is unchanged); they are clamped only when handed to Qt for
// painting.
class Color {
public:
    enum class ColorSpace { CalibratedRGB, DeviceRGB, CalibratedWhite };

    // Transparent black, calibrated RGB.
    Color() = default;

    static Color colorWithCalibratedRed(double red, double green, double blue, double alpha = 1.0);
    static Color colorWithDeviceRed(double red, double green, double blue, double alpha = 1.0);
    static Color colorWithCalibratedWhite(double white, double alpha = 1.0);
    // Device RGB components of a Qt colour (pixels read back from images).
    static Color fromQColor(const QColor &color);

    static Color blackColor() { return colorWithCalibratedWhite(0.0, 1.0); }
    static Color whiteColor() { return colorWithCalibratedWhite(1.0, 1.0); }
    static Color clearColor() { return colorWithCalibratedWhite(0.0, 0.0); }

    ColorSpace colorSpace() const { return mColorSpace; }
    bool isRGB() const { return mColorSpace != ColorSpace::CalibratedWhite; }

    // For a grey colour the three RGB components all equal its white component.
    double redComponent() const { return mRed; }
    double greenComponent() const { return isRGB() ? mGreen : mRed; }
    double blueComponent() const { return isRGB() ? mBlue : mRed; }
    // For an RGB colour, its luminance (Rec. 601 weights).
    double whiteComponent() const;
    double alphaComponent() const { return mAlpha; }
    void getRed(double *red, double *green, double *blue, double *alpha) const;

    // The same colour in calibrated RGB; RGB components are carried over unchanged.
    Color colorUsingCalibratedRGB() const;
    Color colorWithAlphaComponent(double alpha) const;

    // For painting only: components clamped to [0, 1].
    QColor toQColor() const;

    // Same colour space and exactly the same components.
    bool operator==(const Color &other) const;

private:
    Color(ColorSpace space, double r, double g, double b, double a);

    ColorSpace mColorSpace = ColorSpace::CalibratedRGB;
    double mRed = 0.0; // the white component of a grey colour
    double mGreen = 0.0;
    double mBlue = 0.0;
    double mAlpha = 0.0;
};

} // namespace platform
