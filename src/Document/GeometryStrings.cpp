#include "Document/GeometryStrings.h"

#include <QList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace GeometryStrings {

namespace {

// Writes printf's "%g" of value from out on, without the locale: the decimal point is always a point,
// and −0 keeps its sign. Answers the end.
char *putGeneral(char *out, char *end, double value, int precision)
{
    // A whole number of at most precision digits prints as its digits in this form; such numbers (sizes,
    // places, flags, colour components of 0 and 1) are most of what documents store.
    static constexpr double kPowersOfTen[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                              1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
    if (precision >= 1 && precision <= 17 && std::fabs(value) < kPowersOfTen[precision] &&
        value == std::trunc(value) && !(value == 0 && std::signbit(value)))
        return std::to_chars(out, end, static_cast<long long>(value)).ptr;
    return std::to_chars(out, end, value, std::chars_format::general, precision).ptr;
}

// "{a, b}" with both numbers in the "%.17g" form.
QString pairString(double a, double b)
{
    char buffer[80];
    char *const end = buffer + sizeof buffer;
    char *at = buffer;
    *at++ = '{';
    at = putGeneral(at, end, a, 17);
    *at++ = ',';
    *at++ = ' ';
    at = putGeneral(at, end, b, 17);
    *at++ = '}';
    return QString::fromLatin1(buffer, at - buffer);
}

} // namespace

QString generalFormat(double value, int precision)
{
    char buffer[64];
    return QString::fromLatin1(buffer, putGeneral(buffer, buffer + sizeof buffer, value, precision) - buffer);
}

QString numberString(double value)
{
    return generalFormat(value, 17);
}

QString stringFromPoint(QPointF point)
{
    return pairString(point.x(), point.y());
}

QString stringFromSize(QSizeF size)
{
    return pairString(size.width(), size.height());
}

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A letter, digit or underscore of ASCII: what ends a word for "inf" and "nan".
bool isWordCharacter(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

qsizetype digitsFrom(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end - at;
}

// The end of a decimal number starting at at ("12", "1.", "1.5", ".5", each with an optional exponent), or
// at when there is none.
qsizetype decimalEnd(QStringView text, qsizetype at)
{
    qsizetype end = at;
    const qsizetype whole = digitsFrom(text, end);
    if (whole > 0) {
        end += whole;
        if (end < text.size() && text[end] == u'.')
            end += 1 + digitsFrom(text, end + 1);
    } else if (end + 1 < text.size() && text[end] == u'.' && isDigit(text[end + 1])) {
        end += 1 + digitsFrom(text, end + 1);
    } else {
        return at;
    }
    if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
        qsizetype exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-'))
            ++exponent;
        const qsizetype digits = digitsFrom(text, exponent);
        if (digits > 0)
            end = exponent + digits;
    }
    return end;
}

bool startsWithWord(QStringView text, qsizetype at, QLatin1StringView word)
{
    if (at + word.size() > text.size() || text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    return at + word.size() == text.size() || !isWordCharacter(text[at + word.size()]);
}

double decimalValue(QStringView number)
{
    // Only ASCII digits, signs, points and exponents come here.
    char buffer[64];
    std::string longer;
    char *digits = buffer;
    if (number.size() >= qsizetype(sizeof buffer)) {
        longer.resize(size_t(number.size()));
        digits = longer.data();
    }
    qsizetype length = 0;
    for (const QChar c : number) {
        if (length == 0 && c == u'+')
            continue; // from_chars takes no plus sign
        digits[length++] = char(c.unicode());
    }
    double value = 0;
    const auto result = std::from_chars(digits, digits + length, value, std::chars_format::general);
    return result.ec == std::errc() ? value : 0.0;
}

} // namespace

qsizetype scanNumbers(QStringView text, double *numbers, qsizetype maxCount)
{
    // Leftmost numbers in order: an optional sign, then a decimal number or "inf"/"nan" (any case) that
    // ends a word; anything else is passed over.
    qsizetype count = 0;
    qsizetype at = 0;
    while (at < text.size() && count < maxCount) {
        const bool signed_ = text[at] == u'+' || text[at] == u'-';
        const qsizetype start = at + (signed_ ? 1 : 0);
        const qsizetype end = decimalEnd(text, start);
        if (end > start) {
            numbers[count++] = decimalValue(text.mid(at, end - at));
            at = end;
            continue;
        }
        const bool negative = signed_ && text[at] == u'-';
        if (startsWithWord(text, start, QLatin1StringView("inf"))) {
            numbers[count++] =
                negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            at = start + 3;
            continue;
        }
        if (startsWithWord(text, start, QLatin1StringView("nan"))) {
            numbers[count++] = std::numeric_limits<double>::quiet_NaN();
            at = start + 3;
            continue;
        }
        ++at;
    }
    return count;
}

QList<double> scanNumbers(const QString &text, qsizetype maxCount)
{
    QList<double> numbers(std::min<qsizetype>(maxCount, text.size()));
    numbers.resize(scanNumbers(QStringView(text), numbers.data(), numbers.size()));
    return numbers;
}

QPointF pointFromString(const QString &text)
{
    double n[2] = {0, 0};
    scanNumbers(text, n, 2);
    return QPointF(n[0], n[1]);
}

QSizeF sizeFromString(const QString &text)
{
    double n[2] = {0, 0};
    scanNumbers(text, n, 2);
    return QSizeF(n[0], n[1]);
}

} // namespace GeometryStrings
