/*
 * Keeps each capture on disk under an id of its own, as a picture file and a details file, until
 * another place holds it. The details file decides whether a capture counts: keep writes it after
 * the picture, release removes it first, and leftBehind returns only ids that have one. The id put
 * into a result ties the steps together, since keep passes over results that carry one, and
 * release and noteInLibrary find the files by it. The folder holds the only record; no list stays
 * in memory.
 */
#include "Helper/RKCapturesInHand.h"

#include "Capture/RKCaptureProtocols.h"
#include "Helper/HelperLogging.h"
#include "Helper/RKCaptureController.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/PropertyList.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

const QString kFolderName = QStringLiteral("Captures In Hand");
// One capture is its details and its picture: grabbed pixels as they are, or an encoded picture's file.
const QString kDetails = QStringLiteral("plist");
const QString kPixels = QStringLiteral("pixels");
const QString kEncoded = QStringLiteral("png");
const QString kTakenAt = QStringLiteral("TakenAt");
const QString kPictureForm = QStringLiteral("PictureForm");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kBytesPerLine = QStringLiteral("BytesPerLine");
const QString kPixelFormat = QStringLiteral("PixelFormat");
const QString kDevicePixelRatio = QStringLiteral("DevicePixelRatio");
const QString kPackageInLibrary = QStringLiteral("PackageInLibrary");

QImage grabbedPixels(const QVariant &picture)
{
    if (picture.typeId() == QMetaType::QImage)
        return picture.value<QImage>();
    if (picture.userType() == qMetaTypeId<RKCapturedBitmap>())
        return picture.value<RKCapturedBitmap>().image;
    return {};
}

// Written beside its place and renamed over it: a reader finds a whole file, the old one or the new. Not
// flushed to the disk: the file has to outlive this process, which the system's cache does, not the machine.
bool writeWhole(const QString &path, const char *data, qsizetype size)
{
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !platform::writeInPieces(file, data, size)) {
        qCWarning(lcHelper) << "cannot write" << part << ":" << file.errorString();
        file.remove();
        return false;
    }
    file.close();
    // rename(2) puts the new file in the old one's place in one step: a helper that ends while the
    // details are written again (noted in the library) leaves the old ones or the new ones, never none, and
    // a capture without its details would be dropped at the next start as one never kept.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        qCWarning(lcHelper) << "cannot put" << part << "in its place:" << qt_error_string(errno);
        QFile::remove(part);
        return false;
    }
    return true;
}

// Details that come out as no bytes count as a failure before anything is written, so details
// already in place stay as they were.
bool writeDetails(const QVariantMap &details, const QString &path)
{
    const QByteArray bytes = platform::PropertyList::toData(details);
    return !bytes.isEmpty() && writeWhole(path, bytes.constData(), bytes.size());
}

} // namespace

QString RKCapturesInHand::folderBesideSettings(const QString &settingsFile)
{
    return QFileInfo(settingsFile).absolutePath() + QLatin1Char('/') + kFolderName;
}

RKCapturesInHand::RKCapturesInHand(QString folder) : mFolder(std::move(folder))
{
}

QString RKCapturesInHand::fileOf(const QString &id, const QString &extension) const
{
    return mFolder + QLatin1Char('/') + id + QLatin1Char('.') + extension;
}

void RKCapturesInHand::keep(QVariantList &results)
{
    for (QVariant &entry : results) {
        // The map is a copy, stored back into the entry only once both files are in place; a
        // failure before that leaves the result untouched and without an id.
        QVariantMap info = entry.toMap();
        if (info.contains(kCaptureHandOverId))
            continue;
        const QVariant picture = info.value(kCapturedImage);
        const QImage pixels = grabbedPixels(picture);
        const QByteArray encoded =
            picture.typeId() == QMetaType::QByteArray ? picture.toByteArray() : QByteArray();
        platform::Error error;
        if ((pixels.isNull() && encoded.isEmpty()) ||
            !platform::createFolderPath(mFolder, 0700, 0700, &error)) {
            // Without a picture the folder call never runs, so the error is still null and the log
            // says "no picture".
            qCWarning(lcHelper) << "a capture cannot be kept aside for its hand-over:"
                                << (error.isNull() ? QStringLiteral("no picture")
                                                   : error.localizedDescription());
            continue;
        }
        // A UUID without braces has only hex digits and hyphens: with no slash it passes the check
        // in release, and with no dot baseName() in leftBehind gives back the whole id.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVariantMap details{{kTakenAt, QDateTime::currentDateTimeUtc()}};
        for (const QString &key : {kImageScale, kCaptureTitle})
            if (info.value(key).isValid())
                details.insert(key, info.value(key));
        bool written = false;
        if (!pixels.isNull()) {
            // Raw pixels have no header, so the values needed to lay them out again go into the
            // details; leftBehind builds the image from these before it reads the pixels.
            details.insert(kPictureForm, kPixels);
            details.insert(kWidth, pixels.width());
            details.insert(kHeight, pixels.height());
            details.insert(kBytesPerLine, qint64(pixels.bytesPerLine()));
            details.insert(kPixelFormat, int(pixels.format()));
            details.insert(kDevicePixelRatio, pixels.devicePixelRatio());
            written = writeWhole(fileOf(id, kPixels), reinterpret_cast<const char *>(pixels.constBits()),
                                 pixels.sizeInBytes());
        } else {
            details.insert(kPictureForm, kEncoded);
            written = writeWhole(fileOf(id, kEncoded), encoded.constData(), encoded.size());
        }
        // The details come last: they are what makes the capture one that was kept.
        if (!written || !writeDetails(details, fileOf(id, kDetails))) {
            qCWarning(lcHelper) << "a capture cannot be kept aside for its hand-over in" << mFolder;
            // Either file may have been written, whole or in part; release clears whatever exists
            // under the new id.
            release(id);
            continue;
        }
        info.insert(kCaptureHandOverId, id);
        entry = info;
        qCInfo(lcHelper) << "the capture is kept aside until another holds it:" << id;
    }
}

void RKCapturesInHand::noteInLibrary(const QString &id, const QString &packagePath)
{
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        return;
    // Details that are missing or cannot be read end it here: a capture already released must not
    // get a details file again.
    QVariantMap details = platform::PropertyList::readFile(fileOf(id, kDetails)).toMap();
    if (details.isEmpty())
        return;
    details.insert(kPackageInLibrary, packagePath);
    // The old details stay when this fails, so unless the capture is released first, the next
    // leftBehind returns it again even if the library has its package.
    if (!writeDetails(details, fileOf(id, kDetails)))
        qCWarning(lcHelper) << "cannot note that the capture" << id << "is in the library";
}

void RKCapturesInHand::release(const QVariantList &results)
{
    for (const QString &id : idsOf(results))
        release(id);
}

void RKCapturesInHand::release(const QString &id)
{
    // The id becomes part of a file name: a slash could lead out of the folder, and an empty id
    // would name files such as ".plist".
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        return;
    // The details first: without them nothing left of the capture counts.
    for (const QString &extension : {kDetails, kPixels, kEncoded}) {
        // Both picture forms are tried because the id does not tell which was written; removing a
        // file that is not there does no harm.
        QFile::remove(fileOf(id, extension));
        QFile::remove(fileOf(id, extension) + QStringLiteral(".part"));
    }
}

QStringList RKCapturesInHand::idsOf(const QVariantList &results)
{
    QStringList ids;
    for (const QVariant &entry : results)
        if (const QString id = entry.toMap().value(kCaptureHandOverId).toString(); !id.isEmpty())
            ids.append(id);
    return ids;
}

// The files of the captures returned stay on disk: the results carry their old ids, so keep passes
// over them and release removes the files later.
QVariantList RKCapturesInHand::leftBehind(qsizetype *inLibrary)
{
    if (inLibrary)
        *inLibrary = 0;
    struct Found {
        QDateTime takenAt;
        QVariantMap info;
    };
    std::vector<Found> found;
    const QDir folder(mFolder);
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden);
    QStringList withDetails;
    for (const QFileInfo &file : entries) {
        if (file.suffix() != kDetails || file.isSymLink())
            continue;
        const QString id = file.completeBaseName();
        // Noted before the capture's fate is known: the clean-up at the end deletes picture files
        // whose id is absent from this list, and would otherwise take those of captures being
        // returned.
        withDetails.append(id);
        const QVariantMap details = platform::PropertyList::readFile(file.filePath()).toMap();
        const QString packagePath = details.value(kPackageInLibrary).toString();
        // The note is written before the package is moved, so the path alone proves nothing. If
        // the move never happened, no folder is found there and the capture is returned like one
        // without a note.
        if (!packagePath.isEmpty() && QFileInfo(packagePath).isDir()) {
            qCInfo(lcHelper) << "the capture" << id << "was already in the library as" << packagePath;
            release(id);
            if (inLibrary)
                ++*inLibrary;
            continue;
        }
        QVariant picture;
        QFile data(fileOf(id, details.value(kPictureForm).toString() == kPixels ? kPixels : kEncoded));
        if (!data.open(QIODevice::ReadOnly)) {
            release(id);
            continue;
        }
        if (details.value(kPictureForm).toString() == kPixels) {
            const int width = details.value(kWidth).toInt();
            const int height = details.value(kHeight).toInt();
            const qint64 bytesPerLine = details.value(kBytesPerLine).toLongLong();
            const auto format = QImage::Format(details.value(kPixelFormat).toInt());
            QImage image(width, height, format);
            // The file is read straight into the image's memory, so the layout has to match
            // exactly. A 100 by 50 image in a 32-bit format has 400 bytes a line and 20000 in all:
            // a file of 19999 bytes, or details naming another line length, leaves the picture
            // invalid and the capture is dropped below.
            if (!image.isNull() && format > QImage::Format_Invalid && format < QImage::NImageFormats &&
                image.bytesPerLine() == bytesPerLine && data.size() == image.sizeInBytes() &&
                data.read(reinterpret_cast<char *>(image.bits()), image.sizeInBytes()) ==
                    image.sizeInBytes()) {
                image.setDevicePixelRatio(details.value(kDevicePixelRatio, 1.0).toDouble());
                picture = image;
            }
        } else {
            // The header is enough to tell a picture from other data without decoding it all; the
            // bytes are passed on as they came.
            QByteArray bytes = data.readAll();
            QBuffer buffer(&bytes);
            QImageReader header(&buffer);
            if (header.canRead() && !header.size().isEmpty())
                picture = bytes;
        }
        if (!picture.isValid()) {
            qCWarning(lcHelper) << "a kept capture holds no picture; it is dropped:" << data.fileName();
            release(id);
            continue;
        }
        // Rebuilds the result that keep was given, except that grabbed pixels come back as a plain
        // QImage whichever type they arrived in.
        QVariantMap info{{kCapturedImage, picture}, {kCaptureHandOverId, id}};
        for (const QString &key : {kImageScale, kCaptureTitle})
            if (details.value(key).isValid())
                info.insert(key, details.value(key));
        const QDateTime takenAt = details.value(kTakenAt).toDateTime();
        found.push_back({takenAt.isValid() ? takenAt : file.lastModified(), info});
    }
    // Pictures whose details never came (the helper ended while it wrote them) were never in hand.
    for (const QFileInfo &file : entries)
        if (file.suffix() != kDetails && !withDetails.contains(file.baseName()))
            QFile::remove(file.filePath());
    // Captures with the same time keep the order in which the folder listed them.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.takenAt < b.takenAt; });
    QVariantList results;
    for (const Found &entry : found)
        results.append(entry.info);
    return results;
}
