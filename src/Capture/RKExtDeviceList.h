#pragma once

#include "Platform/Media/Capture/CaptureDevices.h"

#include <QObject>
#include <QString>

#include <optional>

inline const QString kWebCamConnectionNotification = QStringLiteral("WebCamConnectionNotification");
inline const QString kWebCamDisconnectionNotification = QStringLiteral("WebCamDisconnectionNotification");
inline const QString kMicrophoneConnectionNotification = QStringLiteral("MicrophoneConnectionNotification");
inline const QString kMicrophoneDisconnectionNotification =
    QStringLiteral("MicrophoneDisconnectionNotification");
inline const QString kWebCamDeviceId = QStringLiteral("WebCamDeviceId");
inline const QString kWebCamDeviceType = QStringLiteral("WebCamDeviceType");
inline const QString kMicrophoneDeviceId = QStringLiteral("MicrophoneDeviceId");

using RKCaptureDevice = platform::CaptureDeviceInfo;

// The microphones (type 0), cameras (type 1) and phones whose screen can be recorded (type 2, none on
// this system) the application offers, kept current while devices come and go, each change announced
// on the default notification centre with the list as sender. Main thread only.
class RKExtDeviceList : public QObject {
    Q_OBJECT
public:
    static constexpr int kAudioType = 0;
    static constexpr int kCameraType = 1;
    static constexpr int kiOSType = 2;
    static constexpr qsizetype kNotFound = -1;

    static RKExtDeviceList *externalDeviceList();

    void loadDevicesOfType(int type);
    int deviceCountForType(int type) const;
    QString deviceNameAtIndex(qsizetype index, int type) const;
    QString deviceIdAtIndex(qsizetype index, int type) const;
    std::optional<RKCaptureDevice> deviceAtIndex(qsizetype index, int type) const;
    std::optional<RKCaptureDevice> deviceWithId(const QString &uniqueId, int type) const;
    qsizetype indexOfDeviceWithId(const QString &uniqueId, int type) const;
    bool isDevice(const QString &uniqueId, int type) const;
    QString defaultDeviceIdOfType(int type) const;

    void deviceDidConnected(const RKCaptureDevice &device);
    void deviceDidDisconnected(const RKCaptureDevice &device);

private:
    RKExtDeviceList();
    QList<RKCaptureDevice> *listForType(int type);
    const QList<RKCaptureDevice> *listForType(int type) const;

    QList<RKCaptureDevice> audioDevices;
    QList<RKCaptureDevice> cameraVideoDevices;
    QList<RKCaptureDevice> iOSVideoDevices;
};
