#pragma once

#include <QList>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The test cameras and microphones the capture layer offers, listed in a file of the test's own that
// the variable RAVIK_CAPTURE_TEST_DEVICES names: in this process (made before the capture layer's first
// use, for instance as a static object) or, through environment(), in a program the test starts.
// Changing the list connects and disconnects devices while they are watched.
class CaptureTestDevices {
public:
    struct Device {
        bool camera = true;
        QString uniqueId;
        QString name;
        QString pattern = QString(); // a camera's picture by GStreamer's test source's name ("snow"); colour
                                     // bars when empty
    };

    explicit CaptureTestDevices(bool inThisProcess)
    {
        if (inThisProcess)
            qputenv("RAVIK_CAPTURE_TEST_DEVICES", path().toUtf8());
        set({});
    }

    QString path() const { return mFolder.filePath(QStringLiteral("devices")); }
    QString environment() const { return QStringLiteral("RAVIK_CAPTURE_TEST_DEVICES=") + path(); }

    // Written whole and renamed into place, so a reader never sees half a list.
    bool set(const QList<Device> &devices)
    {
        mDevices = devices;
        QSaveFile file(path());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        for (const Device &device : devices)
            file.write(QStringLiteral("%1\t%2\t%3\t%4\n")
                           .arg(device.camera ? QStringLiteral("camera") : QStringLiteral("microphone"),
                                device.uniqueId, device.name, device.pattern)
                           .toUtf8());
        return file.commit();
    }
    bool add(const Device &device)
    {
        QList<Device> devices = mDevices;
        devices.append(device);
        return set(devices);
    }
    bool remove(const QString &uniqueId)
    {
        QList<Device> devices;
        for (const Device &device : mDevices)
            if (device.uniqueId != uniqueId)
                devices.append(device);
        return set(devices);
    }
    const QList<Device> &devices() const { return mDevices; }

private:
    QTemporaryDir mFolder;
    QList<Device> mDevices;
};

} // namespace testsupport
