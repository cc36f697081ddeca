/*
 * Answers whether the clipboard holds something importable and carries out the import. URLs take
 * one path: the local files that pass the format check go to the delegate found in the info map.
 * Otherwise the first picture type present is decoded, made into a document by the engine, added
 * to the library, saved and made active. The enabling check and the import each read the clipboard
 * themselves, so its content may have changed between the two.
 */
#include "Engine/Actions/RKClipboardImportHandler.h"

#include "Document/RKDocumentLibraryServices.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Platform/Imaging/ImageSource.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {

constexpr int kImportedDocumentType = 3;

const QStringList &imageKinds()
{
    static const QStringList kinds{QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("tiff"),
                                   QStringLiteral("bmp"), QStringLiteral("gif")};
    return kinds;
}

// Null when there is no clipboard or it has no data, so both callers test the result. The
// clipboard keeps ownership: use the pointer at once and do not store it.
const QMimeData *clipboardData()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
}

QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

// The types of picture data, in the order a paste tries them (a bitmap before PNG, as the program always
// did); the command is enabled by any of them.
const QStringList &importOrder()
{
    static const QStringList order{QStringLiteral("image/tiff"), QStringLiteral("image/x-pict"),
                                   QStringLiteral("image/bmp"),  QStringLiteral("image/jpeg"),
                                   QStringLiteral("image/png"),  QStringLiteral("image/gif")};
    return order;
}

} // namespace

QString getImageKind(const QString &path)
{
    const std::shared_ptr<platform::ImageSource> source = platform::ImageSource::imageSourceWithPath(path);
    if (!source || source->type().isEmpty())
        return {};
    // Keeps what follows the last dot, so "public.png" gives "png"; a type without a dot comes
    // back whole.
    return source->type().section(QLatin1Char('.'), -1);
}

bool RKClipboardImportHandler::isValidRavikImportFormat(const QString &path)
{
    static const QStringList movieExtensions{
        QStringLiteral("mov"), QStringLiteral("MOV"), QStringLiteral("mp4"), QStringLiteral("m4v"),
        QStringLiteral("m4V"), QStringLiteral("avi"), QStringLiteral("3gp")};
    const QFileInfo info(path);
    // A movie is accepted by suffix and existence alone, without reading its content. The suffix
    // is what follows the last dot: "clip.old.mov" gives "mov". A name that fails here still goes
    // through the image check below.
    if (movieExtensions.contains(info.suffix()) && info.exists())
        return true;
    // An empty kind matches nothing, and a kind the reader knows but the list lacks, such as
    // "pdf", is refused too.
    return imageKinds().contains(getImageKind(path), Qt::CaseInsensitive);
}

bool RKClipboardImportHandler::shouldImportFromClipboardEnabled()
{
    const QMimeData *data = clipboardData();
    if (!data)
        return false;
    const QStringList files = localFiles(data);
    // Once there are local files they alone decide; picture data beside them is not looked at.
    if (!files.isEmpty())
        return std::any_of(files.begin(), files.end(), isValidRavikImportFormat);
    return std::any_of(importOrder().begin(), importOrder().end(),
                       [data](const QString &type) { return data->hasFormat(type); });
}

void RKClipboardImportHandler::executeActionWithInfo(const QVariantMap &info)
{
    const QMimeData *data = clipboardData();
    if (!data)
        return;
    if (data->hasUrls()) {
        QStringList importable;
        for (const QString &path : localFiles(data)) {
            if (isValidRavikImportFormat(path))
                importable.append(path);
        }
        // A missing key gives a null pointer, and the files are then dropped. With a delegate the
        // call is made even when the list is empty.
        if (auto *browser = info.value(kClipboardDelgateKey).value<RKClipboardImportDelegate *>())
            browser->setData(importable);
        return;
    }
    // Only the first type the clipboard has is tried.
    QImage image;
    for (const QString &type : importOrder()) {
        if (!data->hasFormat(type))
            continue;
        if (const auto source = platform::ImageSource::imageSourceWithData(data->data(type)))
            image = source->image();
        break;
    }
    RKEngine *editor = engine();
    RKDocumentLibraryServices *library = RKDocumentLibraryServices::shared();
    // One test covers several ends: no known type on the clipboard, data that could not be
    // decoded, and a missing engine or library.
    if (image.isNull() || !editor || !library)
        return;
    const std::shared_ptr<RKImageDocument> document =
        editor->createDocumentFromCIImage(image, kImportedDocumentType, QString());
    if (!document)
        return;
    // The library must accept the document first; a refused one is neither saved nor made active.
    if (!RKDocumentLibraryServices::isSuccess(library->addDocument(document)))
        return;
    library->saveDocumentInSecondaryThread(document);
    editor->setActiveDocument(document);
}

// The registered name is the string className() returns; change them together.
void ravikRegisterRKClipboardImportHandler()
{
    RKEngineClassRegistry::registerEntryClass(
        QStringLiteral("RKClipboardImportHandler"),
        RKEngineClassRegistry::entryFactoryOf<RKClipboardImportHandler>());
}
