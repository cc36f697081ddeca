#include "Document/StringConvertor.h"

#include "Document/GeometryStrings.h"

namespace StringConvertor {

QString stringValue(const platform::Color &color)
{
    const platform::Color rgb = color.colorUsingCalibratedRGB();
    const double components[] = {rgb.redComponent(), rgb.greenComponent(), rgb.blueComponent(),
                                 rgb.alphaComponent()};
    QString text;
    text.reserve(48);
    for (double c : components) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += GeometryStrings::generalFormat(c, 6);
    }
    return text;
}

platform::Color colorWithString(const QString &string)
{
    double n[4] = {0, 0, 0, 1};
    GeometryStrings::scanNumbers(string, n, 4);
    return platform::Color::colorWithCalibratedRed(n[0], n[1], n[2], n[3]);
}

} // namespace StringConvertor
