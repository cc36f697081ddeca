#include "Global Declarations/StringUtilityMethods.h"

#include <QTime>

namespace StringUtilityMethods {

QString timeFormatFromTimeDuration(qint64 seconds)
{
    const QTime time(int(seconds / 3600), int((seconds / 60) % 60), int(seconds % 60));
    if (!time.isValid())
        return {};
    return time.toString(QStringLiteral("HH:mm:ss"));
}

bool doesBeginsWith(const QString &string, const QString &prefix)
{
    if (prefix.size() > string.size())
        return false;
    return string.startsWith(prefix, Qt::CaseInsensitive);
}

bool doesEndsWith(const QString &string, const QString &suffix)
{
    if (suffix.size() > string.size())
        return false;
    return string.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace StringUtilityMethods
