// The engine's making of new documents from captures and movie files.
#include "Engine/RKEngine.h"

#include "Capture/RKCaptureProtocols.h"
#include "Document/RKDocumentCreator.h"
#include "Document/RKDocumentLibraryServices.h"
#include "Document/RKImageDocument.h"
#include "Document/RKMovieDocument.h"
#include "Document/RKPackageFiles.h"
#include "Engine/RKCaptureResult.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKEventHandler.h"
#include "Engine/RKKeptCapture.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImagePixels.h"
#include "Platform/Imaging/ImageTypes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

namespace {

// Can be null, so callers test it before use, except where an earlier result already proves it
// exists.
RKDocumentLibraryServices *library()
{
    return RKDocumentLibraryServices::shared();
}

// Compares the text after the last dot, with case: "Clip.v2.ravik" is a package, "Clip.RAVIK" is
// not.
bool isPackagePath(const QString &path)
{
    return QFileInfo(path).suffix() == QLatin1String("ravik");
}

} // namespace

// True means the library accepted the document, not that its package is on disk, since the save is
// only started here. A refusal returns false without running withdrawn, so the caller has to do
// its own clean-up in that case.
bool RKEngine::addToLibrary(const std::shared_ptr<RKDocument> &document, std::function<void()> withdrawn)
{
    // A missing library is handled as one more refusal. The code below the check uses library()
    // untested, so kLibraryUnavailable must never count as a success.
    const int code =
        library() ? library()->addDocument(document) : RKDocumentLibraryServices::kLibraryUnavailable;
    if (!RKDocumentLibraryServices::isSuccess(code)) {
        reportRefusedDocument(document, code);
        return false;
    }
    if (withdrawn)
        library()->saveNewDocumentInSecondaryThread(document, std::move(withdrawn));
    else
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

// Each capture is handled on its own: one that makes no document or is refused is skipped and the
// loop goes on. Only the last in the list can become active. With three captures, index 2 is
// activated; if index 2 is refused, none is, even though 0 and 1 were added.
void RKEngine::createDocumentWithInfo(const QVariantList &captures, int creationType)
{
    bool activatedNewDocument = false;
    for (qsizetype index = 0; index < captures.size(); ++index) {
        const QVariantMap info = captures.at(index).toMap();
        const auto document = createDocumentFromCIImage(RKCaptureResult::shownImage(info), creationType,
                                                        info.value(kWebDocumentName).toString());
        if (!document) {
            qCWarning(lcEngine) << "no document made for capture" << index;
            continue;
        }
        // Done before the document is handed to the library, and before its name is copied for
        // keep below.
        RKCaptureResult::applyToDocument(info, *document);
        // The picture exists nowhere else: refused by the library, or its package not written after all
        // (a full disk), it is kept as a file and the user told where.
        const auto keep = [this, picture = RKCaptureResult::shownImage(info),
                           png = RKCaptureResult::encodedImage(info),
                           name = document->documentName()] { keepRefusedCapture(picture, png, name); };
        // Weak, so that a waiting save callback does not itself keep the document alive. The
        // callback deactivates the document only if it is still the active one; keep works even
        // when the document is gone, as it holds its own copies of picture, PNG data and name.
        const std::weak_ptr<RKDocument> made = document;
        if (!addToLibrary(document, [this, keep, made] {
                if (const auto withdrawn = made.lock(); withdrawn && withdrawn == mActiveDocument)
                    setActiveDocument(nullptr);
                keep();
            })) {
            // The callback given to addToLibrary does not run on an immediate refusal, so the
            // picture is kept from here; one capture takes only one of the two routes.
            keep();
            continue;
        }
        if (index == captures.size() - 1) {
            setActiveDocument(document);
            // Compared rather than assumed, so the clipboard step below runs only if the new
            // document really is the active one.
            activatedNewDocument = mActiveDocument == document;
        }
    }
    // Only a capture made just now goes to the clipboard, never the document that was open before.
    if (activatedNewDocument && mCaptureClipBoardHandler &&
        platform::UserDefaults::standardUserDefaults().integerForKey(kCopyCaptureToClipBoard) == 1)
        mCaptureClipBoardHandler(mActiveDocument);
}

QString RKEngine::keepRefusedCapture(const QImage &picture, const QByteArray &png, const QString &name)
{
    return RKKeptCapture::keepOutsideTheLibrary(picture, png, name, mKeptCapturesFolder);
}

// Returns null for a null image, or when the creator's type 0 does not give an image document. The
// result is neither added to the library nor activated; createDocumentWithInfo does both.
std::shared_ptr<RKImageDocument> RKEngine::createDocumentFromCIImage(const QImage &image, int creationType,
                                                                     const QString &name)
{
    if (image.isNull())
        return nullptr;
    const auto document = std::dynamic_pointer_cast<RKImageDocument>(
        RKDocumentCreator::sharedDocumentCreator().documentForType(0));
    if (!document)
        return nullptr;
    // An empty name leaves the document with the name it already has.
    if (!name.isEmpty())
        document->setDocumentName(name);
    document->setCreationDate(QDateTime::currentDateTime());
    if (library())
        library()->setDocumentPath(document);
    // Reached only once a document exists, so a failed creation leaves the current handler
    // undisturbed.
    cleanUpCurrentHandler();
    document->setDocumentType(creationType);
    document->initializeDocumentMembersWithImage(image);
    return document;
}

// Takes two kinds of path. For a package the document is made without the path and named after it:
// "Clip 1.ravik" gives the name "Clip 1" and the movie "Clip 1.mov". For other files the creator
// receives the path and initializeDocument does the setting up. Unlike the image route, the
// current handler is cleaned up first, even if no document results.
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
    if (package) {
        // The name is settled before the movie is described. A failed description is only logged,
        // and the movie still goes on to the library.
        renameDocument(document);
        if (const auto movie = std::dynamic_pointer_cast<RKMovieDocument>(document);
            movie && !movie->describeArrivedMovie())
            qCWarning(lcEngine) << "the summary, thumbnail or XML of" << movie->documentPath()
                                << "was not written";
    } else {
        document->initializeDocument();
    }
    document->setDocumentType(creationType);
    // Activated only once the library has it: a refused movie is not left open as if it were kept.
    if (addToLibrary(document))
        setActiveDocument(document);
}

// The short route for a recorded package: it neither activates the document, cleans up the handler
// nor starts a background save, and the summary is written before it returns. Paths that are not
// packages are ignored, and without a library the new document is simply dropped.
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
        // Set before the document is added and its summary written, so both steps see the final
        // type.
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

// Asks the library which name the document should have and renames only if the answer is non-empty
// and different. For a document called "Clip", the answer "Clip 2" leads to a rename and "Clip" to
// nothing. A failed rename is logged and not returned, so callers carry on and should read
// documentName() again rather than assume the new name.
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
