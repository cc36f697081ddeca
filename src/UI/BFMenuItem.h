#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

// One entry of a drawn pop-up menu: its title, the caller's value, what choosing it does, and whether it is
// the current choice (state 1, shown with a check).
class BFMenuItem {
public:
    using Action = std::function<void(BFMenuItem *item)>;

    explicit BFMenuItem(const QString &title = {}) : mTitle(title) {}

    const QString &title() const { return mTitle; }
    void setTitle(const QString &title) { mTitle = title; }
    const QVariant &representedObject() const { return mRepresentedObject; }
    void setRepresentedObject(const QVariant &object) { mRepresentedObject = object; }
    const Action &action() const { return mAction; }
    void setAction(Action action) { mAction = std::move(action); }
    int64_t state() const { return mState; }
    void setState(int64_t state) { mState = state; }

private:
    QString mTitle;
    QVariant mRepresentedObject;
    Action mAction;
    int64_t mState = 0;
};
