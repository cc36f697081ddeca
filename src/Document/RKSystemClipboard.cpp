/*
 * Fills the clipboard with files and pictures, and reads in-app lists back from it. A picture is
 * first exported to a file in a private temporary folder, then takes the same road as any other
 * path through writeFiles. That method gathers the URLs, the first file's image bytes and the
 * property lists in one QMimeData and hands it over on the main thread; inAppList decodes lists
 * stored that way.
 */
#include "Document/RKSystemClipboard.h"

#include "Document/RKImageExporter.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Imaging/ImageTypes.h"
#include "Preferences/RKPreferenceUtility.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcCopyToClipboard)

namespace {

// Used for both the extension and the file type of the exported picture, so its name and content
// come from the same target.
constexpr qint64 kClipboardExportTarget = 0;

QByteArray copiedFilesForm(const QList<QUrl> &urls)
{
    QByteArray form("copy");
    for (const QUrl &url : urls)
        form += '\n' + url.toEncoded();
    return form;
}

} // namespace

QString RKSystemClipboard::imageMimeTypeOfFile(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    // The first 64 bytes decide, so the extension plays no part; a type missing from the table
    // below gives an empty string.
    const QString type = platform::imageTypeOfData(file.read(64));
    static const QVariantMap mimeTypes{{platform::kImageTypePNG, QStringLiteral("image/png")},
                                       {platform::kImageTypeJPEG, QStringLiteral("image/jpeg")},
                                       {platform::kImageTypeTIFF, QStringLiteral("image/tiff")},
                                       {platform::kImageTypeGIF, QStringLiteral("image/gif")},
                                       {platform::kImageTypeBMP, QStringLiteral("image/bmp")},
                                       {platform::kImageTypePDF, QStringLiteral("application/pdf")}};
    return mimeTypes.value(type).toString();
}

void RKSystemClipboard::writeFiles(const QStringList &paths, const QVariantMap &inAppLists)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    data->setData(kCopiedFilesMimeType, copiedFilesForm(urls));
    // first() needs a non-empty list. Without paths the clipboard is still replaced, the
    // copied-files form being just the word copy.
    if (!paths.isEmpty()) {
        // The first file's bytes as what they really are; a movie or a package is no picture to paste.
        const QString mimeType = imageMimeTypeOfFile(paths.first());
        QFile first(paths.first());
        if (!mimeType.isEmpty() && first.open(QIODevice::ReadOnly))
            data->setData(mimeType, first.readAll());
    }
    // Set last, so a list whose key equals a format above replaces that format's data.
    for (auto list = inAppLists.begin(); list != inAppLists.end(); ++list)
        data->setData(list.key(), platform::PropertyList::toData(list.value()));
    platform::onMainThread(
        [data] {
            // The clipboard takes ownership of the data; without one, it must be freed here.
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                clipboard->setMimeData(data);
            else
                delete data;
        },
        true);
}

QVariantList RKSystemClipboard::inAppList(const QMimeData *data, const QString &type)
{
    if (!data || !data->hasFormat(type))
        return {};
    return platform::PropertyList::fromData(data->data(type)).toList();
}

bool RKSystemClipboard::copyImageToClipboard(const QImage &image)
{
    if (image.isNull())
        return false;
    platform::Error error;
    const QString folder = platform::privateTemporaryFolder(QStringLiteral("RavikAnnotation"), &error);
    if (folder.isEmpty()) {
        qCWarning(lcCopyToClipboard) << "No folder for the copied picture:" << error.localizedDescription();
        return false;
    }
    const QString path =
        QStringLiteral("%1/%2.%3")
            .arg(folder, kRavikAnnotationFileName,
                 RKPreferenceUtility::defaultFileExtensionForExportTarget(kClipboardExportTarget));
    QFile::remove(path);
    if (!RKImageExporter::exportWithType(
            image, RKPreferenceUtility::defaultFileTypeForTarget(kClipboardExportTarget),
            QUrl::fromLocalFile(path), 0)) {
        qCWarning(lcCopyToClipboard) << "The picture could not be written for the clipboard";
        return false;
    }
    writeFiles({path});
    return true;
}
