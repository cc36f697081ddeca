#include "Document/StringConvertor.h"

#include "Document/GeometryStrings.h"

#include <QStringList>

namespace StringConvertor {

QString stringValue(const platform::Color &color)
{
    const platform::Color rgb = color.colorUsingCalibratedRGB();
    const double components[] = {rgb.redComponent(), rgb.greenComponent(), rgb.blueComponent(),
                                 rgb.alphaComponent()};
    QStringList parts;
    for (double c : components)
        parts.append(GeometryStrings::generalFormat(c, 6));
    return parts.join(QLatin1Char(' '));
}

platform::Color colorWithString(const QString &string)
{
    double n[4] = {0, 0, 0, 1};
    GeometryStrings::scanNumbers(string, n, 4);
    return platform::Color::colorWithCalibratedRed(n[0], n[1], n[2], n[3]);
}

} // namespace StringConvertor
