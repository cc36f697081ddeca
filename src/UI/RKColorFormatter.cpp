#include "UI/RKColorFormatter.h"

#include <QLineEdit>
#include <cmath>

namespace {

platform::Color rgb(double r, double g, double b)
{
    return platform::Color::colorWithDeviceRed(r, g, b, 1.0);
}

} // namespace

RKColorFormatter::RKColorFormatter(QObject *parent) : QObject(parent), mColorList(defaultColorList())
{
}

const RKColorFormatter::ColorList &RKColorFormatter::defaultColorList()
{
    // The order decides which name a prefix completes to.
    static const ColorList list = {
        {QStringLiteral("Black"), rgb(0, 0, 0)},
        {QStringLiteral("Blue"), rgb(0, 0, 1)},
        {QStringLiteral("Brown"), rgb(0.6, 0.4, 0.2)},
        {QStringLiteral("Cyan"), rgb(0, 1, 1)},
        {QStringLiteral("Green"), rgb(0, 1, 0)},
        {QStringLiteral("Magenta"), rgb(1, 0, 1)},
        {QStringLiteral("Orange"), rgb(1, 0.5, 0)},
        {QStringLiteral("Purple"), rgb(0.5, 0, 0.5)},
        {QStringLiteral("Red"), rgb(1, 0, 0)},
        {QStringLiteral("Yellow"), rgb(1, 1, 0)},
        {QStringLiteral("White"), rgb(1, 1, 1)},
        {QStringLiteral("Dark Gray"), rgb(1 / 3.0, 1 / 3.0, 1 / 3.0)},
        {QStringLiteral("Gray"), rgb(0.5, 0.5, 0.5)},
        {QStringLiteral("Light Gray"), rgb(2 / 3.0, 2 / 3.0, 2 / 3.0)},
    };
    return list;
}

QString RKColorFormatter::firstColorKeyForPartialString(const QString &partial) const
{
    for (const auto &[name, colour] : mColorList)
        if (name.startsWith(partial, Qt::CaseInsensitive))
            return name;
    return {};
}

QString RKColorFormatter::stringForObjectValue(const platform::Color &color) const
{
    // A grey answers its white for each of the three components.
    const platform::Color &value = color;
    double best = 3.0;
    QString name;
    for (const auto &[key, colour] : mColorList) {
        const double distance = std::abs(colour.redComponent() - value.redComponent()) +
                                std::abs(colour.greenComponent() - value.greenComponent()) +
                                std::abs(colour.blueComponent() - value.blueComponent());
        if (distance < best) {
            best = distance;
            name = key;
        }
    }
    return name;
}

RKColorFormatter::Conversion RKColorFormatter::getObjectValue(const QString &string) const
{
    const QString key = firstColorKeyForPartialString(string);
    for (const auto &[name, colour] : mColorList)
        if (name == key)
            return {true, colour, {}};
    return {false, std::nullopt, QStringLiteral("No such color")};
}

RKColorFormatter::Edit RKColorFormatter::isPartialStringValid(const QString &partial,
                                                              int proposedSelectionStart,
                                                              int originalSelectionStart) const
{
    if (partial.isEmpty())
        return {true, partial, proposedSelectionStart, 0};
    const QString key = firstColorKeyForPartialString(partial);
    if (key.isEmpty())
        return {false, partial, proposedSelectionStart, 0};
    // An edit that did not move the insertion point (a completion deleted) stays as typed.
    if (originalSelectionStart == proposedSelectionStart || key.size() == partial.size())
        return {true, partial, proposedSelectionStart, 0};
    return {false, key, int(partial.size()), int(key.size() - partial.size())};
}

void RKColorFormatter::attachTo(QLineEdit *field)
{
    // What the field held before each edit, and where its selection started.
    struct Before {
        QString text;
        int selectionStart = 0;
    };
    auto before = std::make_shared<Before>(Before{field->text(), field->cursorPosition()});
    auto remember = [field, before] {
        before->text = field->text();
        before->selectionStart = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    };
    connect(field, &QLineEdit::cursorPositionChanged, field, remember);
    connect(field, &QLineEdit::selectionChanged, field, remember);
    connect(field, &QLineEdit::textEdited, field, [this, field, before, remember](const QString &text) {
        const Edit edit = isPartialStringValid(text, field->cursorPosition(), before->selectionStart);
        if (!edit.accepted) {
            const QSignalBlocker blocker(field);
            if (edit.string == text) {
                // Refused: the field keeps what it had.
                field->setText(before->text);
            } else {
                field->setText(edit.string);
                field->setSelection(edit.selectionStart, edit.selectionLength);
            }
        }
        remember();
    });
}
