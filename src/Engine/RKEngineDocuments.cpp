// The engine's making of new documents from captures and movie files.
#include "Engine/RKEngine.h"

#include "Document/RKDocumentCreator.h"
#include "Document/RKDocumentLibraryServices.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKEventHandler.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

namespace {

RKDocumentLibraryServices *library()
{
    return RKDocumentLibraryServices::shared();
}

QImage capturedImage(const QVariant &value)
{
    if (value.canConvert<QImage>() && value.typeId() == QMetaType::QImage)
        return value.value<QImage>();
    if (value.typeId() == QMetaType::QByteArray)
        return QImage::fromData(value.toByteArray());
    return {};
}

bool isPackagePath(const QString &path)
{
    return QFileInfo(path).suffix() == QLatin1String("ravik");
}

} // namespace

bool RKEngine::addToLibrary(const std::shared_ptr<RKDocument> &document)
{
    const int code =
        library() ? library()->addDocument(document) : RKDocumentLibraryServices::kLibraryUnavailable;
    if (!RKDocumentLibraryServices::isSuccess(code)) {
        reportRefusedDocument(document, code);
        return false;
    }
    library()->saveDocumentInSecondaryThread(document);
    return true;
}

void RKEngine::reportRefusedDocument(const std::shared_ptr<RKDocument> &document, int resultCode)
{
    // A capture the library refuses is gone once this returns: the user has to hear of it.
    qCWarning(lcEngine) << "the library refused the new document"
                        << (document ? document->documentName() : QString()) << "with result" << resultCode;
    if (mLibraryErrorPresenter)
        mLibraryErrorPresenter(resultCode);
}

void RKEngine::createDocumentWithInfo(const QVariantList &captures, int creationType)
{
    bool activatedNewDocument = false;
    for (qsizetype index = 0; index < captures.size(); ++index) {
        const QVariantMap info = captures.at(index).toMap();
        const auto document = createDocumentFromCIImage(
            capturedImage(info.value(kCapturedImage)), creationType, info.value(kWebDocumentName).toString());
        if (!document) {
            qCWarning(lcEngine) << "no document made for capture" << index;
            continue;
        }
        document->setDocumentScaleFactor(info.contains(kImageScale) ? info.value(kImageScale).toFloat()
                                                                    : 1.0);
        if (info.contains(kWebArchiveData))
            document->setWebArchive(info.value(kWebArchiveData).toByteArray());
        if (info.contains(kWebPageName))
            document->setWebPageName(info.value(kWebPageName).toString());
        if (info.contains(kCaptureURL))
            document->setDocumentURL(info.value(kCaptureURL).toString());
        if (info.contains(kCaptureTag))
            document->setDocumentTags(info.value(kCaptureTag).toStringList());
        if (info.contains(kCaptureDescription))
            document->setDocumentDescription(info.value(kCaptureDescription).toString());
        if (const QString title = info.value(kCaptureTitle).toString(); !title.isEmpty())
            document->setDocumentTitle(title);
        if (!addToLibrary(document))
            continue;
        if (index == captures.size() - 1) {
            setActiveDocument(document);
            activatedNewDocument = mActiveDocument == document;
        }
    }
    // Only a capture made just now goes to the clipboard, never the document that was open before.
    if (activatedNewDocument && mCaptureClipBoardHandler &&
        platform::UserDefaults::standardUserDefaults().integerForKey(kCopyCaptureToClipBoard) == 1)
        mCaptureClipBoardHandler(mActiveDocument);
}

std::shared_ptr<RKImageDocument> RKEngine::createDocumentFromCIImage(const QImage &image, int creationType,
                                                                     const QString &name)
{
    if (image.isNull())
        return nullptr;
    const auto document = std::dynamic_pointer_cast<RKImageDocument>(
        RKDocumentCreator::sharedDocumentCreator().documentForType(0));
    if (!document)
        return nullptr;
    if (!name.isEmpty())
        document->setDocumentName(name);
    document->setCreationDate(QDateTime::currentDateTime());
    if (library())
        library()->setDocumentPath(document);
    cleanUpCurrentHandler();
    document->setDocumentType(creationType);
    document->initializeDocumentMembersWithImage(image);
    return document;
}

void RKEngine::createMovieDocumentFromPath(const QString &path, int creationType)
{
    cleanUpCurrentHandler();
    auto &creator = RKDocumentCreator::sharedDocumentCreator();
    const bool package = isPackagePath(path);
    const std::shared_ptr<RKDocument> document =
        package ? creator.documentForType(1) : creator.documentForType(1, path);
    if (!document) {
        qCWarning(lcEngine) << "no movie document made for" << path;
        return;
    }
    if (package) {
        document->setDocumentName(QFileInfo(path).completeBaseName());
        document->setMovieName(document->documentName() + QStringLiteral(".mov"));
    }
    if (library())
        library()->setDocumentPath(document);
    if (package)
        renameDocument(document);
    else
        document->initializeDocument();
    document->setDocumentType(creationType);
    // Activated only once the library has it: a refused movie is not left open as if it were kept.
    if (addToLibrary(document))
        setActiveDocument(document);
}

void RKEngine::createMovieDocumentQuicklyFromFilePath(const QString &path, int creationType)
{
    if (!isPackagePath(path))
        return;
    const auto document = RKDocumentCreator::sharedDocumentCreator().documentForType(1);
    if (!document) {
        qCWarning(lcEngine) << "no movie document made for" << path;
        return;
    }
    document->setDocumentName(QFileInfo(path).completeBaseName());
    document->setMovieName(document->documentName() + QStringLiteral(".mov"));
    if (library()) {
        library()->setDocumentPath(document);
        document->setDocumentType(creationType);
        library()->addDocumentWithoutUIUpdate(document);
        // Nothing else is saved on the way out, but the package keeps its summary: without one a
        // library rebuilt from its packages would not list the recording.
        if (!document->documentPath().isEmpty() && !document->writeInfo(document->documentPath()))
            qCWarning(lcEngine) << "the recording's summary was not written into" << document->documentPath();
    }
}

void RKEngine::addImagesToActiveDocument(const QStringList &paths, QPointF point)
{
    if (mActiveDocument && library())
        library()->addImages(paths, std::dynamic_pointer_cast<RKImageDocument>(mActiveDocument), point);
}

void RKEngine::exportDocument(const std::shared_ptr<RKDocument> &document, const QString &destPath,
                              const QString &fileType)
{
    if (library())
        library()->exportDocument(document, destPath, fileType);
}

void RKEngine::renameDocument(const std::shared_ptr<RKDocument> &document)
{
    if (!document || !library())
        return;
    const QString name = library()->documentName(document.get());
    if (!name.isEmpty() && name != document->documentName()) {
        const int code = library()->renameDocument(document, name);
        if (!RKDocumentLibraryServices::isSuccess(code))
            qCWarning(lcEngine) << "the library did not rename" << document->documentName() << "to" << name
                                << code;
    }
}
