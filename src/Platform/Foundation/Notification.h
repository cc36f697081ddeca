#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {

// What a notification carries: its name, the object that sent it (identity only, never owned) and
// a dictionary of details.
struct Notification {
    QString name;
    const void *object = nullptr;
    QVariantMap userInfo;
};

} // namespace platform
