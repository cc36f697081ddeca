#pragma once

#include <QString>
#include <QValidator>
#include <QVariant>
#include <cstdint>
#include <optional>

// What the dimension and percentage formatters share: whole or decimal numbers from a minimum (1 to begin
// with) up to a maximum the owner sets, checked as the user types. An edit that is not such a number, or
// whose value lies outside the bounds, is refused and the field keeps its previous text. Values are shown
// without decimals.
class RKNumberFormatter : public QValidator {
    Q_OBJECT

public:
    explicit RKNumberFormatter(QObject *parent = nullptr);

    int64_t maximumNumber() const { return maxNumber; }
    void setMaximumNumber(int64_t maximum) { maxNumber = maximum; }
    int64_t minimumNumber() const { return minNumber; }
    void setMinimumNumber(int64_t minimum) { minNumber = minimum; }

    bool isPartialStringValid(const QString &string) const;
    // A number as text, rounded to a whole number; an empty string for anything else.
    static QString stringForObjectValue(const QVariant &value);
    // An empty string succeeds and gives nothing; a string that is a number in full gives it.
    struct Conversion {
        bool ok = false;
        std::optional<double> value;
        QString errorDescription;
    };
    static Conversion getObjectValue(const QString &string);

    State validate(QString &input, int &position) const override;

private:
    int64_t maxNumber = 0;
    int64_t minNumber = 1;
};
