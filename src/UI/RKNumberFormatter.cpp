#include "UI/RKNumberFormatter.h"

#include "Platform/Foundation/Localization.h"

#include <QRegularExpression>

namespace {

// Digits with an optional decimal fraction: no sign, exponent, blank, "inf" or "nan", so the value the
// field keeps is the value that was checked.
std::optional<double> plainNumber(const QString &string)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!pattern.match(string).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = string.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

RKNumberFormatter::RKNumberFormatter(QObject *parent) : QValidator(parent)
{
}

bool RKNumberFormatter::isPartialStringValid(const QString &string) const
{
    if (string.isEmpty())
        return true;
    const std::optional<double> value = plainNumber(string);
    if (!value)
        return false;
    // The whole value is compared: 12.5 is above a maximum of 12.
    return *value <= double(maxNumber) && *value >= double(minNumber);
}

QString RKNumberFormatter::stringForObjectValue(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || value.typeId() == QMetaType::QString)
        return {};
    return QString::number(float(number), 'f', 0);
}

RKNumberFormatter::Conversion RKNumberFormatter::getObjectValue(const QString &string)
{
    if (string.isEmpty())
        return {true, std::nullopt, {}};
    if (const std::optional<double> value = plainNumber(string))
        return {true, float(*value), {}};
    return {false, std::nullopt, platform::localized(QStringLiteral("Couldn’t convert  to float"))};
}

QValidator::State RKNumberFormatter::validate(QString &input, int &) const
{
    return isPartialStringValid(input) ? Acceptable : Invalid;
}
