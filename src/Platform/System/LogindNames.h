#pragma once

#include <QString>

// logind's names on the system bus, and how long a call to it may take.
namespace platform::logind {

inline const QString kService = QStringLiteral("org.freedesktop.login1");
inline const QString kPath = QStringLiteral("/org/freedesktop/login1");
inline const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
inline const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
inline constexpr int kTimeoutMs = 3000;

} // namespace platform::logind
