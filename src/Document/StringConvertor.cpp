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
    const QList<double> n = GeometryStrings::scanNumbers(string, 4);
    return platform::Color::colorWithCalibratedRed(n.value(0, 0.0), n.value(1, 0.0), n.value(2, 0.0),
                                                   n.value(3, 1.0));
}

} // namespace StringConvertor
