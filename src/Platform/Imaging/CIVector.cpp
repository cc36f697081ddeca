#include "Platform/Imaging/CIVector.h"

#include <QLocale>
#include <QRegularExpression>

namespace platform {

CIVector CIVector::vectorWithString(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(u'[') || !trimmed.endsWith(u']'))
        return {};
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = trimmed.mid(1, trimmed.size() - 2).split(blanks, Qt::SkipEmptyParts);
    if (parts.size() > 4)
        return {};
    CIVector vector;
    for (const QString &part : parts) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        if (!ok)
            return {};
        vector.mValues.append(value);
    }
    return vector;
}

QString CIVector::stringRepresentation() const
{
    QStringList parts;
    for (const double value : mValues)
        parts.append(QString::number(value, 'g', QLocale::FloatingPointShortest));
    return u'[' + parts.join(u' ') + u']';
}

} // namespace platform
