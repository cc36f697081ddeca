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
inline const QString kFlagsDidSetEventNotification = QStringLiteral("FlagsDidSetEventNotification");
inline const QString kEvent = QStringLiteral("Event");

// The user default that copies every new capture to the clipboard (1).
inline const QString kCopyCaptureToClipBoard = QStringLiteral("CopyCaptureToClipBoard");

// Keys of a capture info dictionary ("ImageScale" is the document's key of the same name).
inline const QString kCapturedImage = QStringLiteral("CapturedImage");
inline const QString kCaptureTitle = QStringLiteral("CaptureTitle");
inline const QString kCaptureURL = QStringLiteral("CaptureURL");
inline const QString kCaptureTag = QStringLiteral("CaptureTag");
inline const QString kCaptureDescription = QStringLiteral("CaptureDescription");
inline const QString kWebArchiveData = QStringLiteral("WebArchiveData");
inline const QString kWebPageName = QStringLiteral("WebPageName");
inline const QString kWebDocumentName = QStringLiteral("WebDocumentName");
