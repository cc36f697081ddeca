#pragma once

#include <QString>

// Posted by the application as it quits; every panel with a stored style writes it then.
inline const QString kRavikQuitNotification = QStringLiteral("kRavikQuitNotification");
