#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

enum class CaptureMediaType { Audio, Video };

struct CaptureDeviceInfo {
    // Stable across plug-ins: the V4L2 device path for cameras, the sound server's source name for
    // microphones, the given id for test devices.
    QString uniqueId;
    QString name;
    CaptureMediaType mediaType = CaptureMediaType::Video;
    bool isTestDevice = false;
    bool operator==(const CaptureDeviceInfo &) const = default;
};

// The cameras and microphones of this computer, kept current while devices come and go. Real devices
// come from GStreamer's device monitor (video and audio sources; the monitor sources of sound outputs
// are not microphones and are left out). Their plug-in and removal reports are delivered on the main
// thread as deviceConnected and deviceDisconnected.
//
// Test devices: when the environment variable RAVIK_CAPTURE_TEST_DEVICES names a file, that file lists
// extra devices, one a line, fields separated by tabs:
//     camera<TAB>unique id<TAB>name        a live camera on GStreamer's test picture (colour bars)
//     microphone<TAB>unique id<TAB>name    a live microphone on a 440 Hz sine tone
// The file is watched: a device added to it connects, one taken out disconnects (write the file whole,
// by a rename). Without the variable no test device exists.
class CaptureDeviceMonitor : public QObject {
    Q_OBJECT
public:
    // The shared monitor, made and started on first use (on the main thread).
    static CaptureDeviceMonitor &shared();
    ~CaptureDeviceMonitor() override;

    // In the order found, later arrivals at the end.
    QList<CaptureDeviceInfo> devices(CaptureMediaType type) const;
    std::optional<CaptureDeviceInfo> deviceWithId(const QString &uniqueId) const;
    // The system's default device of the type: the sound server's default source for microphones, the
    // first camera for video; empty when there is none.
    QString defaultDeviceId(CaptureMediaType type) const;

    struct Private;
    Private *d() const { return mD.get(); }

signals:
    void deviceConnected(const platform::CaptureDeviceInfo &device);
    void deviceDisconnected(const platform::CaptureDeviceInfo &device);

private:
    CaptureDeviceMonitor();
    void readTestDevices();
    // Takes a reference on the GStreamer device when it is listed.
    void addDevice(const CaptureDeviceInfo &device, void *gstDevice = nullptr);
    void removeDevice(const QString &uniqueId);

    std::unique_ptr<Private> mD;
};

} // namespace platform
