#pragma once

#include <QString>

// Posted when the main window goes away for a capture or a recording, and when it comes back.
inline const QString MainWindowDidHideNotification = QStringLiteral("MainWindowDidHideNotification");
inline const QString MainWindowDidUnHideNotification = QStringLiteral("MainWindowDidUnHideNotification");
// Posted when a trim ended and the main application should come to the front.
inline const QString kActivateRavikNotification = QStringLiteral("kActivateRavikNotification");
// Posted when the active document's view should be shown again.
inline const QString kReloadDocumentNotification = QStringLiteral("kReloadDocumentNotification");
