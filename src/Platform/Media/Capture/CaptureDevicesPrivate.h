#pragma once

#include "Platform/Media/Capture/CaptureDevices.h"
#include "Platform/Media/Capture/CapturePipeline.h"

#include <gst/gst.h>

#include <QHash>
#include <QLoggingCategory>

#include <vector>

namespace platform {

Q_DECLARE_LOGGING_CATEGORY(lcCapture)

// Makes sure GStreamer is initialised; false (logged) when it cannot be.
bool ensureGStreamer();

struct CaptureDeviceMonitor::Private {
    struct Entry {
        CaptureDeviceInfo info;
        GstDevice *device = nullptr; // owned; null for test devices
        bool isDefault = false;
        std::vector<CaptureVideoFormat> formats;
        QString testPattern; // a test camera's picture, by the test source's name for it ("snow")
    };
    QList<Entry> entries;
    GstDeviceMonitor *monitor = nullptr;
    QString testFile;

    const Entry *find(const QString &uniqueId) const;
    // A new source element for the device (floating reference); null when it cannot be made.
    GstElement *createSource(const QString &uniqueId) const;
};

} // namespace platform
