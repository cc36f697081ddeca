#pragma once

#include <QValidator>

// Whole numbers, a sign allowed, leading blanks skipped; any other edit beeps and is refused.
class RKIntegerFormatter : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;

    static bool isPartialStringValid(const QString &string);
    State validate(QString &input, int &position) const override;
};
