#pragma once

#include <QString>

// Posted when "Check for updates automatically" changes; the user info holds the new setting as a number
// under kAutoUpdateStatusKey.
inline const QString kAutomaticUpdateStatusChangedNotification =
    QStringLiteral("kAutomaticUpdateStatusChangedNotification");
inline const QString kAutoUpdateStatusKey = QStringLiteral("kAutoUpdateStatusKey");
