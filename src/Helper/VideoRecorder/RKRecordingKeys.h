#pragma once

#include <QString>

// Keys of the recording options the assistant builds and of the reader info the record controller
// hands to the screen reader.
inline const QString kCaptureMouseCursor = QStringLiteral("CaptureMouseCursor");
inline const QString kHeighlightMouseCursor = QStringLiteral("HeighlightMouseCursor");
inline const QString kRemoveDuplicateFrame = QStringLiteral("RemoveDuplicateFrame");
inline const QString kReaderDisplayID = QStringLiteral("DisplayID "); // ends in a blank
inline const QString kRecordingArea = QStringLiteral("RecordingArea");
inline const QString kRecordAreaInView = QStringLiteral("RecordAreaInView");
inline const QString kFollowMouseCursor = QStringLiteral("FollowMouseCursor");
inline const QString kRecordFPS = QStringLiteral("kRecordFPS"); // frames per second, an integer
