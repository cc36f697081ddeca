#pragma once

#include <QString>

namespace StringUtilityMethods {

// "hh:mm:ss" of a duration as a time of day; a null string from 24 hours on (no such time).
QString timeFormatFromTimeDuration(qint64 seconds);

// Case-insensitive prefix and suffix tests; NO when the prefix or suffix is longer than the string.
bool doesBeginsWith(const QString &string, const QString &prefix);
bool doesEndsWith(const QString &string, const QString &suffix);

} // namespace StringUtilityMethods
