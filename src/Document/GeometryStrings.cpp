#include "Document/GeometryStrings.h"

#include <QList>
#include <QRegularExpression>

#include <charconv>

namespace GeometryStrings {

QString generalFormat(double value, int precision)
{
    // printf's "%g" without the locale: the decimal point is always a point, and −0 keeps its sign.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString numberString(double value)
{
    return generalFormat(value, 17);
}

QString stringFromPoint(QPointF point)
{
    return QStringLiteral("{%1, %2}").arg(numberString(point.x()), numberString(point.y()));
}

QString stringFromSize(QSizeF size)
{
    return QStringLiteral("{%1, %2}").arg(numberString(size.width()), numberString(size.height()));
}

QList<double> scanNumbers(const QString &text, qsizetype maxCount)
{
    static const QRegularExpression number(
        QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|[-+]?(?:inf|nan)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    QList<double> numbers;
    auto it = number.globalMatch(text);
    while (it.hasNext() && numbers.size() < maxCount) {
        bool ok = false;
        const double value = it.next().captured(0).toDouble(&ok);
        numbers.append(ok ? value : 0.0);
    }
    return numbers;
}

QPointF pointFromString(const QString &text)
{
    const QList<double> n = scanNumbers(text, 2);
    return QPointF(n.value(0, 0.0), n.value(1, 0.0));
}

QSizeF sizeFromString(const QString &text)
{
    const QList<double> n = scanNumbers(text, 2);
    return QSizeF(n.value(0, 0.0), n.value(1, 0.0));
}

} // namespace GeometryStrings
