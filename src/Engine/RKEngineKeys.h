#pragma once

#include "Document/RKDocumentKeys.h"

#include <QString>

// Notifications the engine posts and observes.
inline const QString kActiveDocumentChangedNotification =
    QStringLiteral("RKActiveDocumentChangedNotification");
inline const QString kDocumentLoadPostprocessCompleted =
    QStringLiteral("Document_Load_Postprocess_Completed");
inline const QString kAnnotationSelectionChanged = QStringLiteral("Annotation_selection_changed");
inline const QString kSelectedObjCnt = QStringLiteral("kSelectedObjCnt");
// Posted by the style tools when the selection of their own areas changes.
inline const QString kEffectAnnotationSelectionChanged =
    QStringLiteral("Effect_Annotation_selection_changed");
inline const QString kFlagsDidSetEventNotification = QStringLiteral("FlagsDidSetEventNotification");
inline const QString kEvent = QStringLiteral("Event");

// Further keys of a capture info dictionary (the result's own keys are the link's).
inline const QString kCaptureURL = QStringLiteral("CaptureURL");
inline const QString kCaptureTag = QStringLiteral("CaptureTag");
inline const QString kCaptureDescription = QStringLiteral("CaptureDescription");
inline const QString kWebArchiveData = QStringLiteral("WebArchiveData");
inline const QString kWebPageName = QStringLiteral("WebPageName");
inline const QString kWebDocumentName = QStringLiteral("WebDocumentName");
