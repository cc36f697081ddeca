#include "Platform/Imaging/CIColor.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace platform {

CIColor CIColor::colorWithString(const QString &text, bool *ok)
{
    QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
        trimmed = trimmed.mid(1, trimmed.size() - 2);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = trimmed.split(blanks, Qt::SkipEmptyParts);
    double values[4] = {0, 0, 0, 1};
    bool valid = parts.size() == 3 || parts.size() == 4;
    for (int i = 0; valid && i < parts.size(); ++i)
        values[i] = parts[i].toDouble(&valid);
    if (ok)
        *ok = valid;
    if (!valid)
        return {};
    return CIColor(values[0], values[1], values[2], values[3]);
}

QString CIColor::stringRepresentation() const
{
    QStringList parts;
    for (const double value : {mRed, mGreen, mBlue, mAlpha})
        parts.append(QString::number(value, 'g', QLocale::FloatingPointShortest));
    return parts.join(u' ');
}

} // namespace platform
