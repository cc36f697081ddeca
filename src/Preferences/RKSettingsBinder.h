#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QComboBox;

namespace platform {
class UserDefaults;
}

// Controls bound to settings: each control shows its key's value when the panes are filled and writes
// it back on the person's own action (a click, a choice), never on the changes a fill makes. A value
// equal to the stored one is not written; the action after a write runs only for a changed value unless
// the binding asks for it on every action. The registered defaults stay the one source of values.
class RKSettingsBinder : public QObject {
    Q_OBJECT

public:
    enum class Type { Integer, Boolean };
    enum class After { OnChange, Always };
    using Action = std::function<void(const QVariant &value)>;

    explicit RKSettingsBinder(platform::UserDefaults &defaults, QObject *parent = nullptr);

    void bindCheckBox(QAbstractButton *box, const QString &key, Type type = Type::Integer, Action after = {},
                      After when = After::OnChange);
    // The checked button's id is the value.
    void bindButtonGroup(QButtonGroup *group, const QString &key, Action after = {},
                         After when = After::OnChange);
    // The chosen item's data is the value (tags), or its index.
    void bindComboByData(QComboBox *combo, const QString &key, Action after = {});
    void bindComboByIndex(QComboBox *combo, const QString &key, Action after = {});

    // Every bound control takes its stored value.
    void fill();
    // Writes the value unless it equals the stored one; true when it was written.
    bool write(const QString &key, const QVariant &value);

    platform::UserDefaults &defaults() const { return mDefaults; }

private:
    struct Binding {
        QString key;
        std::function<void()> fill;
    };
    void changed(const QString &key, const QVariant &value, const Action &after, After when);

    platform::UserDefaults &mDefaults;
    QList<Binding> mBindings;
};
