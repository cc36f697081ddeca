#pragma once

#include <QString>

// Names the library's views observe that the application controller and the capture side post: kept
// here, below both, so that the views can see them.
inline const QString RKCollectionsDidLoadNotification = QStringLiteral("RKCollectionsDidLoadNotification");
inline const QString kAppRelaunched = QStringLiteral("AppRelaunched");
inline const QString kCaptureCancelled = QStringLiteral("kCaptureCancelled");
inline const QString kUnPinDocumentNotification = QStringLiteral("UnPinDocumentNotification");
inline const QString kWindowDisplayedOnCapture = QStringLiteral("kWindowDisplayedOnCapture");
