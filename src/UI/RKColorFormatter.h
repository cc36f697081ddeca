#pragma once

#include "Platform/Graphics/Color.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

class QLineEdit;

// Colour names with completion while typing, from the program's own colour list: the first name, in the
// list's order, that begins with what was typed is completed and its tail selected; a colour is shown as
// the name of the nearest list colour.
class RKColorFormatter : public QObject {
    Q_OBJECT

public:
    using ColorList = QList<std::pair<QString, platform::Color>>;

    explicit RKColorFormatter(QObject *parent = nullptr);
    // The program's colour list, in its fixed order.
    static const ColorList &defaultColorList();
    const ColorList &colorList() const { return mColorList; }

    QString firstColorKeyForPartialString(const QString &partial) const;
    // The nearest list colour's name when one lies closer than 3.0 (sum of the red, green and blue
    // differences); the earlier name wins a tie. Empty otherwise.
    QString stringForObjectValue(const platform::Color &color) const;
    struct Conversion {
        bool ok = false;
        std::optional<platform::Color> color;
        QString errorDescription;
    };
    Conversion getObjectValue(const QString &string) const;

    struct Edit {
        bool accepted = true;
        QString string;
        int selectionStart = 0;
        int selectionLength = 0;
    };
    // The completion rule for one edit: the partial string with the proposed selection start, and where the
    // selection started before the edit.
    Edit isPartialStringValid(const QString &partial, int proposedSelectionStart,
                              int originalSelectionStart) const;

    // Completes the field's names as the user types.
    void attachTo(QLineEdit *field);

private:
    ColorList mColorList;
};
