/*
 * Turns capture results into image documents and hands them to the library's organizer. Each
 * result is read as a map, its picture becomes a document, the result is applied to that document,
 * and the document is added before its save is started. A result that yields no document or is
 * refused is skipped without stopping the batch, so the returned list can be shorter than the
 * input.
 */
#include "Capture/RKCaptureDocuments.h"

#include "Capture/CaptureLogging.h"
#include "Capture/RKCaptureProtocols.h"
#include "Document/RKDocumentCreator.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKCaptureResult.h"
#include "Engine/RKKeptCapture.h"
#include "Library/RKOrganizerHandler.h"

#include <QVariantMap>

namespace RKCaptureDocuments {

std::shared_ptr<RKDocument> createDocumentFromImage(const QImage &image, int documentType,
                                                    const QString &name)
{
    auto document = std::dynamic_pointer_cast<RKImageDocument>(
        RKDocumentCreator::sharedDocumentCreator().documentForType(0));
    if (!document || image.isNull())
        return nullptr;
    // A result without a WebDocumentName arrives here as an empty string, which leaves the name
    // the document was created with.
    if (!name.isEmpty())
        document->setDocumentName(name);
    RKOrganizerHandler::sharedOrganizerHandler()->setDocumentPath(document);
    document->setDocumentType(documentType);
    document->initializeDocumentMembersWithImage(image);
    return document;
}

QList<std::shared_ptr<RKDocument>> createDocumentWithInfo(const QVariantList &results, int documentType)
{
    QList<std::shared_ptr<RKDocument>> made;
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    for (const QVariant &entry : results) {
        const QVariantMap info = entry.toMap();
        auto document = createDocumentFromImage(RKCaptureResult::shownImage(info), documentType,
                                                info.value(QStringLiteral("WebDocumentName")).toString());
        if (!document) {
            qCWarning(lcCapture) << "a capture result without a picture makes no document";
            continue;
        }
        if (const auto imageDocument = std::dynamic_pointer_cast<RKImageDocument>(document))
            RKCaptureResult::applyToDocument(info, *imageDocument);
        // The picture exists nowhere else: refused by the library, or its package not written after all,
        // it is kept as a file and the person told where.
        const auto keep = [picture = RKCaptureResult::shownImage(info),
                           png = RKCaptureResult::encodedImage(info), name = document->documentName()] {
            // Works on values captured by copy, so it can still run after the loop has moved on to
            // another result.
            RKKeptCapture::keepOutsideTheLibrary(picture, png, name);
        };
        const int result = organizer->addDocument(document);
        // Either code counts as accepted. With three results, the second lacking a picture and the
        // third refused, only the first document is returned.
        if (result != RKOrganizerHandler::kResultOK && result != RKOrganizerHandler::kResultDone) {
            qCWarning(lcCapture) << "the library did not take a captured document:" << result;
            keep();
            continue;
        }
        // The document is listed without looking at the outcome of its save; a failed write is
        // left to the callback passed here.
        organizer->saveNewDocumentInSecondaryThread(document, keep);
        made.append(document);
    }
    return made;
}

} // namespace RKCaptureDocuments
