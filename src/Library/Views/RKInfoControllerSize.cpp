/*
 * Keeps the stored pixel size of documents in step with the documents themselves. A resized canvas
 * or a finished flatten leads through the main thread to updateSize, which stores the active
 * document's size and then refreshes the panel if that document is the single one shown.
 * storedPixelSize serves readers instead: it fills in a missing size on demand, and pixelSizeText
 * turns a size into the label's text.
 */
#include "Library/Views/RKInfoController.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentInfo.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/RKEngine.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>

namespace {

Q_LOGGING_CATEGORY(lcInfoSize, "ravik.library.info.size")

bool succeeded(int result)
{
    return result == 0 || result == 101;
}

} // namespace

void RKInfoController::observeSizeChanges()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    QPointer<RKInfoController> self(this);
    // A canvas resized or a picture flattened gives the active document another pixel size.
    for (const QString &name : {kCanvasDidResizeNotificationKey, kFlattenDidEndNotification})
        center.addObserver(
            name, nullptr,
            [self](const platform::Notification &) {
                // The notification's content is not needed: updateSize asks the engine for the
                // active document when the block runs, so it works on whatever is active by then.
                platform::onMainThread([self] {
                    if (self)
                        self->updateSize();
                });
            },
            this);
}

// Sizes are printed without decimals and rounded, so 1919.6 by 1080 reads "1920 x 1080 px".
QString RKInfoController::pixelSizeText(QSizeF size)
{
    return QStringLiteral("%1 x %2 px").arg(size.width(), 0, 'f', 0).arg(size.height(), 0, 'f', 0);
}

// The document must not be null. The result can still be empty when neither the row nor the
// document knows a size.
QSizeF RKInfoController::storedPixelSize(const std::shared_ptr<RKDocument> &document)
{
    RKDocumentInfo &info = document->documentInfo();
    // A row that does not know its size yet takes the document's own.
    if (info.documentSize().isEmpty())
        if (const QSizeF own = document->documentSize(); !own.isEmpty())
            if (const int result = info.updateDocumentSize(own, document->documentKey()); !succeeded(result))
                qCWarning(lcInfoSize)
                    << "the size of" << document->documentName() << "was not stored:" << result;
    return info.documentSize();
}

void RKInfoController::updateSize()
{
    const auto active = RKEngine::sharedEngine()->getActiveDocument();
    if (!active || active->documentKey().isEmpty())
        return;
    RKDocumentInfo &info = active->documentInfo();
    // A movie that was never measured is measured when it lands or opens.
    if (active->documentMediaType() == kDocumentMediaTypeMovie && info.documentSize().isEmpty())
        return;
    const QSizeF size = active->documentSize();
    if (size.isEmpty())
        return;
    // A failed store returns before the labels are set, so the panel does not show a size that the
    // library refused.
    if (const int result = info.updateDocumentSize(size, active->documentKey()); !succeeded(result)) {
        qCWarning(lcInfoSize) << "the size of" << active->documentName() << "was not stored:" << result;
        return;
    }
    if (mInfoView && mDocList.size() == 1 && mDocList.first()->documentKey() == active->documentKey()) {
        mDocSize->setText(pixelSizeText(size));
        updateFileSizeForDocument(active);
    }
}
