#include "UI/RKIntegerFormatter.h"

#include <QApplication>
#include <QRegularExpression>

bool RKIntegerFormatter::isPartialStringValid(const QString &string)
{
    if (string.isEmpty())
        return true;
    static const QRegularExpression pattern(QStringLiteral("^\\s*[+-]?\\d+$"));
    if (!pattern.match(string).hasMatch())
        return false;
    // A number too large for a 32-bit integer is refused, not cut to its limit.
    bool ok = false;
    string.trimmed().toInt(&ok);
    return ok;
}

QValidator::State RKIntegerFormatter::validate(QString &input, int &) const
{
    if (isPartialStringValid(input))
        return Acceptable;
    QApplication::beep();
    return Invalid;
}
