/*
 * Sets the contract between the camera window and a device session: the window drives the session
 * through the abstract interface, and the session reports back through a delegate. The delegate's
 * methods have empty bodies, so a receiver overrides just those it cares about, whereas a session
 * class must implement the whole interface. The constants give both sides the same error domain,
 * error codes and disk space limit.
 */
#pragma once

#include "Capture/RKExtDeviceList.h"
#include "Platform/Foundation/Error.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
// Declared ahead because the delegate's recording reports take a session pointer before that class
// is defined.
class RKExternalDeviceSessionInterface;

inline const QString kCaptureFrameworkErrorDomain = QStringLiteral("AVFoundationErrorDomain");
// The program's own codes: the picture changed its size; the recording did not start.
inline constexpr qint64 kVideoFrameSizeChangedError = 3452;
inline constexpr qint64 kRecordingDidNotStartError = 3453;
// The capture framework's: no data captured, disk full, device disconnected.
inline constexpr qint64 kNoDataCapturedError = -11805;
inline constexpr qint64 kDiskFullError = -11807;
inline constexpr qint64 kDeviceDisconnectedError = -11808;
// In bytes: 64 * 1024 * 1024, the 64 MiB of free space below which a movie recording is stopped.
inline constexpr qint64 kMinimumSpaceForRecording = 67108864;

// What a device session tells the camera window. Recording reports may come on another thread.
class RKExternalDeviceSessionDelegate {
public:
    virtual ~RKExternalDeviceSessionDelegate() = default;
    virtual void didStartStreaming() {}
    virtual void didChangeVideoFrameSize() {}
    virtual void willChangeVideoFrameSize() {}
    virtual void sessionDidInterrupt() {}
    virtual void sessionDidPause() {}
    virtual void sessionDidResume() {}
    virtual void captureHandlerWillStartRecordingToPath(RKExternalDeviceSessionInterface *, const QString &)
    {
    }
    virtual void captureHandlerDidStartRecordingToPath(RKExternalDeviceSessionInterface *, const QString &) {}
    // Path and error arrive by reference, so a receiver that passes the report on to another
    // thread should hand over copies.
    virtual void captureHandlerDidFinishRecordingToPath(RKExternalDeviceSessionInterface *, const QString &,
                                                        const platform::Error &)
    {
    }
};

// The window can hold any kind of session through this type; RKExtDeviceSession gives the shared
// defaults.
class RKExternalDeviceSessionInterface {
public:
    // Virtual so that deleting a session through an interface pointer runs the subclass's
    // destructor.
    virtual ~RKExternalDeviceSessionInterface() = default;
    virtual void startStreamingInView(QWidget *view) = 0;
    virtual void terminateCaptureSession() = 0;
    virtual void startRunningCaptureSession() = 0;
    virtual void stopRunningCaptureSession() = 0;
    virtual void beginConfiguration() = 0;
    virtual void endConfiguration() = 0;
    // The handler gets the photo, or a null image, once, on the main thread.
    virtual void captureImage(std::function<void(const QImage &)> handler) = 0;
    virtual void recordVideoToPath(const QString &path) = 0;
    virtual void stopRecording() = 0;
    virtual void terminateRecording() = 0;
    virtual RKExternalDeviceSessionDelegate *sessionDelegate() const = 0;
    virtual void setSessionDelegate(RKExternalDeviceSessionDelegate *delegate) = 0;
    // An empty optional means that no device is chosen, and passing one to the setter takes the
    // choice back.
    virtual std::optional<RKCaptureDevice> videoDevice() const = 0;
    virtual void setVideoDevice(const std::optional<RKCaptureDevice> &device) = 0;
    virtual std::optional<RKCaptureDevice> audioDevice() const = 0;
    virtual void setAudioDevice(const std::optional<RKCaptureDevice> &device) = 0;
    virtual double volumeLevel() const = 0;
    virtual void setVolumeLevel(double level) = 0;
    virtual QSizeF videoFrameDimension() const = 0;
    virtual bool isRecording() const = 0;
    virtual int recordedDuration() const = 0;
    virtual bool enablePhotoCapture() const = 0;
    virtual void setEnablePhotoCapture(bool enable) = 0;
};
