#pragma once

#include <QString>
#include <QVariant>

// Receives settings that a helper component wants kept in the main application's settings.
class RKUserDefaultsDelegate {
public:
    virtual ~RKUserDefaultsDelegate() = default;
    virtual void saveInfo(const QVariant &info, const QString &key) = 0;
};
