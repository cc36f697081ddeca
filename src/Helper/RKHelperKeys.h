#pragma once

#include "Capture/RKCaptureProtocols.h"
#include "Helper/VideoRecorder/RKRecordingKeys.h"
// The record keys of "LastSavedDocumentDetails" are the library database's.
#include "Library/RKDatabaseKeys.h"

#include <QString>

// Settings of the helper's own domain.
inline const QString kHelperCaptureProperties = QStringLiteral("HelperCaptureProperties");
inline const QString kHelperRecordingProperties = QStringLiteral("HelperRecordingProperties");
inline const QString kPackageLoaction = QStringLiteral("PackageLoaction ");
inline const QString kPrefixFormat = QStringLiteral("PrefixFormat");
inline const QString kDocumentNameType = QStringLiteral("DocumentNameType");
inline const QString kSavedDocumentsNameList = QStringLiteral("SavedDocumentsNameList");
inline const QString kLastSavedDocumentDetails = QStringLiteral("LastSavedDocumentDetails");
inline const QString kHelperVersion = QStringLiteral("HelperVersion");
inline const QString kLaunchRavikHelperAtLogin = QStringLiteral("LaunchRavikHelperAtLogin");
inline const QString kMagnifierEnabledState = QStringLiteral("MagnifierEnabledState");
inline const QString kScaleDownVideoRecording = QStringLiteral("ScaleDownVideoRecording");
inline const QString kPreviousSelectedShape = QStringLiteral("PreviousSelectedShape");

// Capture and recording settings keys.
inline const QString kShowKeyBoardTips = QStringLiteral("ShowKeyBoardTips");
inline const QString kShowRavikAfterCapture = QStringLiteral("ShowRavikAfterCapture");
inline const QString kCountDowntimer = QStringLiteral("CountDowntimer");
inline const QString kShowFlashLight = QStringLiteral("ShowFlashLight");
inline const QString kCaptureShadow = QStringLiteral("CaptureShadow");
inline const QString kRememberLastSelection = QStringLiteral("RememberLastSelection");
inline const QString kPlayClickSound = QStringLiteral("PlayClickSound");
inline const QString kHotKeysValues = QStringLiteral("HotKeysValues");
inline const QString kCaptureMousePointer = QStringLiteral("CaptureMousePointer");
inline const QString kDisplayZoomedArea = QStringLiteral("DisplayZoomedArea");
inline const QString kZoomBttnDefaultValue = QStringLiteral("ZoomBttnDefaultValue");
inline const QString kIsApplicationRunningInFullScreen = QStringLiteral("isApplicationRunningInFullScreen");
// Set by the main application on a capture it asks for again because the helper that had it ended.
inline const QString kCaptureAgainAfterHelperEnded = QStringLiteral("CaptureAgainAfterHelperEnded");
inline const QString kStatusMenuRequiredAfterRecording = QStringLiteral("StatusMenuRequiredAfterRecording");
inline const QString kRavikRecordingAssistantValues = QStringLiteral("RavikRecordingAssistantValues");
inline const QString kRecordFilePath = QStringLiteral("RecordFilePath");
inline const QString kRecordingCodecForLion = QStringLiteral("RecordingCodecForLion");
inline const QString kRecordAudio = QStringLiteral("RecordAudio");
inline const QString kRecordSystemAudio = QStringLiteral("RecordSystemAudio");

// Posted in the helper by the menu capture that finds no open menu; "ResetAppStatus" holds the bits the
// main application clears in turn.
inline const QString kAppStatusChangeNotification = QStringLiteral("AppStatusChangeNotification");
inline const QString kResetAppStatus = QStringLiteral("ResetAppStatus");
