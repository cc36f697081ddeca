// GLib's headers first: Qt's keyword macros would change its declarations.
#include <gio/gio.h>

#include "Platform/System/FolderPicture.h"

#include "Platform/System/SystemLogging.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <atomic>

namespace platform {

namespace {

bool setCustomIcon(const QString &folder, const QString &picture)
{
    GFile *file = g_file_new_for_path(QFile::encodeName(folder).constData());
    GError *error = nullptr;
    const QByteArray uri = QUrl::fromLocalFile(picture).toEncoded();
    const bool set =
        g_file_set_attribute_string(file, FolderPicture::kCustomIconAttribute.toLatin1().constData(),
                                    uri.constData(), G_FILE_QUERY_INFO_NONE, nullptr, &error);
    if (!set) {
        // Without the desktop's metadata store every folder answers the same: said once.
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            qCInfo(lcPlatformSystem) << "folder pictures are not kept in the desktop's metadata:"
                                     << (error ? error->message : "no reason given");
        g_clear_error(&error);
    }
    g_object_unref(file);
    return set;
}

bool writeDirectoryEntry(const QString &folder, const QString &picture)
{
    const QString path = folder + u'/' + FolderPicture::kDirectoryEntryName;
    const QByteArray entry = "[Desktop Entry]\nIcon=" + QFile::encodeName(picture) + '\n';
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == entry)
        return true;
    current.close();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(entry) != entry.size() || !out.commit()) {
        qCWarning(lcPlatformSystem) << "cannot write" << path << out.errorString();
        return false;
    }
    return true;
}

} // namespace

bool FolderPicture::setPicture(const QString &folder, const QString &picture)
{
    if (!QFileInfo(folder).isDir() || !QFileInfo(picture).isFile())
        return false;
    const QString absolute = QFileInfo(picture).absoluteFilePath();
    const bool entry = writeDirectoryEntry(folder, absolute);
    const bool icon = setCustomIcon(folder, absolute);
    return entry || icon;
}

} // namespace platform
