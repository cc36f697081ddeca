/*
 * Keeps one list of cameras and microphones, fed from two places: GStreamer's device monitor and a
 * watched text file of test devices. The constructor fills the list from both. After that,
 * hot-plug reports and file changes both go through addDevice and removeDevice, which alter the
 * list before they emit their signal. Lookups, default choice, formats and source elements are all
 * answered from that list. It has no lock, so the monitor's reports are queued to the object's
 * thread before they touch it.
 */
#include "Platform/Media/Capture/CaptureDevices.h"

#include "Platform/Media/Capture/CaptureDevicesPrivate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QPointer>

#include <mutex>

namespace platform {

Q_LOGGING_CATEGORY(lcCapture, "ravik.platform.capture")

namespace {

const char *kTestDevicesVariable = "RAVIK_CAPTURE_TEST_DEVICES";

QString stringProperty(const GstStructure *properties, const char *key)
{
    if (!properties)
        return {};
    const gchar *value = gst_structure_get_string(properties, key);
    return value ? QString::fromUtf8(value) : QString();
}

// Reduces a framerate field to its highest value in frames per second, calling itself for ranges
// and lists. A fraction 30000/1001 gives about 29.97, and a list of 15/1 and 30/1 gives 30. A
// missing field, a zero denominator or another type gives 0, meaning no rate is known.
double highestRate(const GValue *rate)
{
    if (!rate)
        return 0.0;
    if (GST_VALUE_HOLDS_FRACTION(rate)) {
        const int d = gst_value_get_fraction_denominator(rate);
        return d ? double(gst_value_get_fraction_numerator(rate)) / d : 0.0;
    }
    if (GST_VALUE_HOLDS_FRACTION_RANGE(rate))
        return highestRate(gst_value_get_fraction_range_max(rate));
    if (GST_VALUE_HOLDS_LIST(rate)) {
        double best = 0.0;
        for (guint i = 0; i < gst_value_list_get_size(rate); ++i)
            best = std::max(best, highestRate(gst_value_list_get_value(rate, i)));
        return best;
    }
    return 0.0;
}

// Collapses the device's caps to one entry per picture size, in the order the sizes first appear.
// Caps with 640x480 at 30 in one pixel format and at 60 in another become a single 640x480 entry
// with rate 60.
std::vector<CaptureVideoFormat> formatsOf(GstDevice *device)
{
    std::vector<CaptureVideoFormat> formats;
    GstCaps *caps = gst_device_get_caps(device);
    if (!caps)
        return formats;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure *s = gst_caps_get_structure(caps, i);
        int width = 0, height = 0;
        // A width or height given as a range or list is not a plain int, so the getter fails and
        // the structure is skipped.
        if (!gst_structure_get_int(s, "width", &width) || !gst_structure_get_int(s, "height", &height))
            continue;
        const double rate = highestRate(gst_structure_get_value(s, "framerate"));
        auto same = std::find_if(formats.begin(), formats.end(), [&](const CaptureVideoFormat &f) {
            return f.width == width && f.height == height;
        });
        if (same == formats.end())
            formats.push_back({width, height, rate});
        else
            same->maxFrameRate = std::max(same->maxFrameRate, rate);
    }
    gst_caps_unref(caps);
    return formats;
}

// The entry for a device the monitor reports; false for devices that are not offered (sound outputs'
// monitor sources, devices without an id).
bool describe(GstDevice *device, CaptureDeviceMonitor::Private::Entry *entry)
{
    const bool video = gst_device_has_classes(device, "Video/Source");
    const bool audio = !video && gst_device_has_classes(device, "Audio/Source");
    if (!video && !audio)
        return false;
    GstStructure *properties = gst_device_get_properties(device);
    QString id;
    if (video) {
        id = stringProperty(properties, "api.v4l2.path");
        if (id.isEmpty())
            id = stringProperty(properties, "device.path");
    } else {
        // Not every device class has this property, and g_object_get warns about unknown ones, so
        // the class is asked first. The string it returns is a copy that must be freed.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
            gchar *name = nullptr;
            g_object_get(device, "internal-name", &name, nullptr);
            id = QString::fromUtf8(name);
            g_free(name);
        }
        if (id.isEmpty())
            id = stringProperty(properties, "device.name");
        // Clearing the id makes the empty-id check below turn the device down, after the
        // properties have been freed.
        if (stringProperty(properties, "device.class") == QLatin1String("monitor") ||
            id.endsWith(QLatin1String(".monitor")))
            id.clear();
    }
    // Stays FALSE when the properties are absent or have no such field.
    gboolean isDefault = FALSE;
    if (properties)
        gst_structure_get_boolean(properties, "is-default", &isDefault);
    if (properties)
        gst_structure_free(properties);
    if (id.isEmpty())
        return false;
    gchar *name = gst_device_get_display_name(device);
    // Fills info, isDefault and formats but leaves entry->device alone; a caller that keeps the
    // entry sets it and takes its own reference.
    entry->info = {id, QString::fromUtf8(name), video ? CaptureMediaType::Video : CaptureMediaType::Audio,
                   false};
    g_free(name);
    entry->isDefault = isDefault;
    entry->formats = video ? formatsOf(device) : std::vector<CaptureVideoFormat>{};
    return true;
}

} // namespace

// Initialises GStreamer at most once per process, even with concurrent callers. The outcome is
// remembered, so after a failure each later call returns false without trying again.
bool ensureGStreamer()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        GError *error = nullptr;
        ready = gst_init_check(nullptr, nullptr, &error);
        if (!ready) {
            qCWarning(lcCapture) << "GStreamer cannot start:" << (error ? error->message : "");
            g_clear_error(&error);
        }
    });
    return ready;
}

// The pointer leads into the entries list, so it must not be kept across an addition or removal.
const CaptureDeviceMonitor::Private::Entry *CaptureDeviceMonitor::Private::find(const QString &uniqueId) const
{
    for (const Entry &entry : entries)
        if (entry.info.uniqueId == uniqueId)
            return &entry;
    return nullptr;
}

// Makes a new source element for a listed device, or null when the id is not listed or the element
// cannot be made. An entry without a GstDevice is a test device and gets a generated picture or
// tone.
GstElement *CaptureDeviceMonitor::Private::createSource(const QString &uniqueId) const
{
    const Entry *entry = find(uniqueId);
    if (!entry)
        return nullptr;
    if (entry->device)
        return gst_device_create_element(entry->device, nullptr);
    if (entry->info.mediaType == CaptureMediaType::Video) {
        GstElement *source = gst_element_factory_make("videotestsrc", nullptr);
        if (source)
            g_object_set(source, "is-live", TRUE, nullptr);
        // The pattern is text from the test file; this call converts it to the property's own
        // type. Without one the element keeps its default picture.
        if (source && !entry->testPattern.isEmpty())
            gst_util_set_object_arg(G_OBJECT(source), "pattern", entry->testPattern.toUtf8().constData());
        return source;
    }
    GstElement *source = gst_element_factory_make("audiotestsrc", nullptr);
    if (source)
        g_object_set(source, "is-live", TRUE, "freq", 440.0, "volume", 0.3, nullptr);
    return source;
}

// The instance is never deleted, so it is not torn down during static destruction at exit.
CaptureDeviceMonitor &CaptureDeviceMonitor::shared()
{
    static CaptureDeviceMonitor *monitor = new CaptureDeviceMonitor();
    return *monitor;
}

CaptureDeviceMonitor::CaptureDeviceMonitor() : mD(std::make_unique<Private>())
{
    mD->testFile = qEnvironmentVariable(kTestDevicesVariable);
    if (!mD->testFile.isEmpty()) {
        // The watcher's file list is compared with this path later, so it is made absolute once
        // here.
        mD->testFile = QFileInfo(mD->testFile).absoluteFilePath();
        auto *watcher = new QFileSystemWatcher(this);
        // Watching the folder as well as the file notices a test file that is created later or
        // renamed into place.
        watcher->addPath(QFileInfo(mD->testFile).absolutePath());
        if (QFile::exists(mD->testFile))
            watcher->addPath(mD->testFile);
        // The watcher drops a file that is deleted or replaced by a rename, so the path is added
        // again before each reading; otherwise later edits in place would go unnoticed.
        auto reread = [this, watcher] {
            if (QFile::exists(mD->testFile) && !watcher->files().contains(mD->testFile))
                watcher->addPath(mD->testFile);
            readTestDevices();
        };
        connect(watcher, &QFileSystemWatcher::directoryChanged, this, reread);
        connect(watcher, &QFileSystemWatcher::fileChanged, this, reread);
        readTestDevices();
    }
    // Test devices are read before this point, so they are listed even when GStreamer cannot
    // start.
    if (!ensureGStreamer())
        return;
    mD->monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(mD->monitor, "Video/Source", nullptr);
    gst_device_monitor_add_filter(mD->monitor, "Audio/Source", nullptr);
    GstBus *bus = gst_device_monitor_get_bus(mD->monitor);
    // The monitor's reports come on its own threads; they are handled on the main thread.
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer data) -> GstBusSyncReply {
            // Runs on whichever thread posts the message, so it only extracts the device and
            // queues the rest.
            auto *self = static_cast<CaptureDeviceMonitor *>(data);
            GstDevice *device = nullptr;
            const bool added = GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_ADDED;
            if (added)
                gst_message_parse_device_added(message, &device);
            else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_REMOVED)
                gst_message_parse_device_removed(message, &device);
            // Parsing hands over a reference to the device. The queued call keeps it alive until
            // it has run and then releases it.
            if (device) {
                QMetaObject::invokeMethod(
                    self,
                    [self, device, added] {
                        Private::Entry entry;
                        if (describe(device, &entry)) {
                            if (added)
                                self->addDevice(entry.info, device);
                            else
                                self->removeDevice(entry.info.uniqueId);
                        }
                        gst_object_unref(device);
                    },
                    Qt::QueuedConnection);
            }
            return GST_BUS_DROP;
        },
        this, nullptr);
    gst_object_unref(bus);
    if (!gst_device_monitor_start(mD->monitor)) {
        qCWarning(lcCapture) << "The capture device monitor could not start";
        return;
    }
    // The devices present at the start.
    GList *devices = gst_device_monitor_get_devices(mD->monitor);
    // These are listed without a signal, as nothing can be connected while the constructor runs. A
    // queued report for the same device arrives later and is ignored by addDevice as already
    // listed.
    for (GList *item = devices; item; item = item->next) {
        Private::Entry entry;
        auto *device = GST_DEVICE(item->data);
        if (describe(device, &entry) && !mD->find(entry.info.uniqueId)) {
            // The entry holds a raw pointer, so it needs its own reference; those of the GList are
            // released below.
            entry.device = GST_DEVICE(gst_object_ref(device));
            mD->entries.append(entry);
        }
    }
    g_list_free_full(devices, gst_object_unref);
}

CaptureDeviceMonitor::~CaptureDeviceMonitor()
{
    if (mD->monitor) {
        gst_device_monitor_stop(mD->monitor);
        gst_object_unref(mD->monitor);
    }
    for (Private::Entry &entry : mD->entries)
        if (entry.device)
            gst_object_unref(entry.device);
}

QList<CaptureDeviceInfo> CaptureDeviceMonitor::devices(CaptureMediaType type) const
{
    QList<CaptureDeviceInfo> found;
    for (const Private::Entry &entry : mD->entries)
        if (entry.info.mediaType == type)
            found.append(entry.info);
    return found;
}

std::optional<CaptureDeviceInfo> CaptureDeviceMonitor::deviceWithId(const QString &uniqueId) const
{
    if (const Private::Entry *entry = mD->find(uniqueId))
        return entry->info;
    return std::nullopt;
}

// A device flagged as default wins wherever it stands in the list; otherwise the first of the type
// is returned. With microphones A and B, B is chosen if flagged, else A.
QString CaptureDeviceMonitor::defaultDeviceId(CaptureMediaType type) const
{
    QString first;
    for (const Private::Entry &entry : mD->entries) {
        if (entry.info.mediaType != type)
            continue;
        if (entry.isDefault)
            return entry.info.uniqueId;
        if (first.isEmpty())
            first = entry.info.uniqueId;
    }
    return first;
}

void CaptureDeviceMonitor::addDevice(const CaptureDeviceInfo &device, void *gstDevice)
{
    // A device reported again (a rescan racing a plug-in, a provider that reports present devices
    // again) is already listed.
    if (mD->find(device.uniqueId))
        return;
    Private::Entry entry;
    if (gstDevice) {
        describe(GST_DEVICE(gstDevice), &entry);
        entry.device = GST_DEVICE(gst_object_ref(gstDevice));
    }
    // Assigned after describe, which writes info too. For a test device, which has no GstDevice,
    // this is the only source of info.
    entry.info = device;
    // A test camera has no device caps to read, so it gets one fixed format.
    if (device.isTestDevice && device.mediaType == CaptureMediaType::Video)
        entry.formats = {{640, 480, 30.0}};
    mD->entries.append(entry);
    // Emitted after the append, so that a slot can already look the device up by its id.
    emit deviceConnected(device);
}

void CaptureDeviceMonitor::removeDevice(const QString &uniqueId)
{
    for (qsizetype i = 0; i < mD->entries.size(); ++i) {
        if (mD->entries[i].info.uniqueId != uniqueId)
            continue;
        // Taken out before the signal, so slots no longer find the device; the local copy still
        // supplies its info.
        Private::Entry entry = mD->entries.takeAt(i);
        if (entry.device)
            gst_object_unref(entry.device);
        emit deviceDisconnected(entry.info);
        return;
    }
}

// Brings the listed test devices into line with the file. Removals come before additions: a device
// whose name changed but whose id did not is disconnected and then connected anew, whereas
// addDevice would ignore it if the old entry were still there. A file that cannot be opened counts
// as empty, so all test devices disconnect.
void CaptureDeviceMonitor::readTestDevices()
{
    QList<CaptureDeviceInfo> listed;
    QHash<QString, QString> patterns;
    QFile file(mD->testFile);
    if (file.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            // Kind, id and name are required; blank or shorter lines are skipped.
            if (fields.size() < 3 || fields[1].isEmpty())
                continue;
            CaptureDeviceInfo info{fields[1], fields[2], CaptureMediaType::Video, true};
            if (fields[0] == QLatin1String("microphone"))
                info.mediaType = CaptureMediaType::Audio;
            else if (fields[0] != QLatin1String("camera"))
                continue;
            listed.append(info);
            // A fourth field names the camera's picture (colour bars when none).
            if (fields.size() > 3)
                patterns.insert(info.uniqueId, fields[3].trimmed());
        }
    }
    // Ids are collected first because removeDevice changes the list being walked.
    QStringList gone;
    for (const Private::Entry &entry : mD->entries)
        if (entry.info.isTestDevice && !listed.contains(entry.info))
            gone.append(entry.info.uniqueId);
    for (const QString &id : gone)
        removeDevice(id);
    for (const CaptureDeviceInfo &info : listed) {
        addDevice(info);
        // Runs for devices already listed too, so a changed pattern applies to the next source
        // created, without any signal. The whole info is compared, which leaves a real device with
        // the same id untouched.
        for (Private::Entry &entry : mD->entries)
            if (entry.info == info)
                entry.testPattern = patterns.value(info.uniqueId);
    }
}

// Empty for an unknown id and for microphones. The first call may create and start the shared
// monitor.
std::vector<CaptureVideoFormat> captureVideoFormats(const QString &uniqueId)
{
    if (const auto *entry = CaptureDeviceMonitor::shared().d()->find(uniqueId))
        return entry->formats;
    return {};
}

} // namespace platform
