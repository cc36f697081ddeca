#pragma once

#include <QMetaType>
#include <QString>

namespace platform {

// A colour as filter inputs take it: red, green, blue and alpha in [0, 1], unpremultiplied. Its string
// form is the four numbers separated by blanks: "0.58 0.557 0.553 1".
class CIColor {
public:
    CIColor() = default;
    CIColor(double red, double green, double blue, double alpha = 1.0)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha)
    {
    }

    // Three or four numbers, with or without brackets; opaque black when the text is not a colour.
    static CIColor colorWithString(const QString &text, bool *ok = nullptr);

    double red() const { return mRed; }
    double green() const { return mGreen; }
    double blue() const { return mBlue; }
    double alpha() const { return mAlpha; }

    // The shortest text that reads back to the same numbers.
    QString stringRepresentation() const;

    bool operator==(const CIColor &other) const = default;

private:
    double mRed = 0, mGreen = 0, mBlue = 0, mAlpha = 1;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::CIColor)
