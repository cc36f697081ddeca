#include "Platform/Foundation/VersionComparator.h"

#include <QList>
#include <algorithm>

namespace platform {

namespace {

// Ordered so that at a difference in kind the lower rank is the older version; the end of a version
// ranks between other characters and a period.
enum class PartKind { Other = 0, End = 1, Period = 2, Number = 3 };

struct Part {
    PartKind kind;
    QString text;
};

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QList<Part> split(const QString &version)
{
    QList<Part> parts;
    const QString trimmed = version.trimmed();
    qsizetype i = 0;
    while (i < trimmed.size()) {
        const QChar c = trimmed.at(i);
        if (c == QLatin1Char('.')) {
            parts.append({PartKind::Period, QStringLiteral(".")});
            ++i;
            continue;
        }
        const bool digit = isDigit(c);
        const qsizetype start = i;
        while (i < trimmed.size() && trimmed.at(i) != QLatin1Char('.') && isDigit(trimmed.at(i)) == digit)
            ++i;
        parts.append({digit ? PartKind::Number : PartKind::Other, trimmed.mid(start, i - start)});
    }
    return parts;
}

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Integer comparison of digit runs of any length, without overflow.
int compareNumbers(const QString &a, const QString &b)
{
    auto significant = [](const QString &digits) {
        qsizetype first = 0;
        while (first + 1 < digits.size() && digits.at(first) == QLatin1Char('0'))
            ++first;
        return QStringView(digits).mid(first);
    };
    const QStringView x = significant(a);
    const QStringView y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return sign(x.compare(y));
}

} // namespace

int compareVersions(const QString &a, const QString &b)
{
    const QList<Part> left = split(a);
    const QList<Part> right = split(b);
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        const PartKind leftKind = i < left.size() ? left.at(i).kind : PartKind::End;
        const PartKind rightKind = i < right.size() ? right.at(i).kind : PartKind::End;
        if (leftKind != rightKind)
            return int(leftKind) < int(rightKind) ? -1 : 1;
        int result = 0;
        if (leftKind == PartKind::Number)
            result = compareNumbers(left.at(i).text, right.at(i).text);
        else if (leftKind == PartKind::Other)
            result = sign(left.at(i).text.compare(right.at(i).text));
        if (result != 0)
            return result;
    }
    return 0;
}

} // namespace platform
