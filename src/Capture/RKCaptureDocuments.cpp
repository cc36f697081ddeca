#include "Capture/RKCaptureDocuments.h"

#include "Capture/CaptureLogging.h"
#include "Capture/RKCaptureProtocols.h"
#include "Document/RKDocumentCreator.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Imaging/ImagePixels.h"

#include <QVariantMap>

namespace RKCaptureDocuments {

std::shared_ptr<RKDocument> createDocumentFromImage(const QImage &image, int documentType,
                                                    const QString &name)
{
    auto document = std::dynamic_pointer_cast<RKImageDocument>(
        RKDocumentCreator::sharedDocumentCreator().documentForType(0));
    if (!document || image.isNull())
        return nullptr;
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
        // A PNG that came with its pixels: the pixels are shown and the PNG is the package's picture.
        const bool withFile = info.contains(kCapturedImagePixels) &&
                              info.value(kCapturedImage).typeId() == QMetaType::QByteArray;
        const QImage image = withFile
                                 ? platform::imageFromPixelsValue(info.value(kCapturedImagePixels).toMap())
                                 : info.value(kCapturedImage).value<QImage>();
        auto document = createDocumentFromImage(image, documentType,
                                                info.value(QStringLiteral("WebDocumentName")).toString());
        if (!document) {
            qCWarning(lcCapture) << "a capture result without a picture makes no document";
            continue;
        }
        if (const auto imageDocument = std::dynamic_pointer_cast<RKImageDocument>(document);
            withFile && imageDocument)
            if (const auto picture = imageDocument->getbaseImage())
                picture->setEncodedImage(info.value(kCapturedImage).toByteArray());
        const QVariant scale = info.value(kImageScale);
        document->setDocumentScaleFactor(scale.isValid() ? double(scale.toFloat()) : 1.0);
        if (info.contains(QStringLiteral("WebArchiveData")))
            document->setWebArchive(info.value(QStringLiteral("WebArchiveData")).toByteArray());
        if (info.contains(QStringLiteral("WebPageName")))
            document->setWebPageName(info.value(QStringLiteral("WebPageName")).toString());
        if (info.contains(QStringLiteral("CaptureURL")))
            document->setDocumentURL(info.value(QStringLiteral("CaptureURL")).toString());
        if (info.contains(QStringLiteral("CaptureTag")))
            document->setDocumentTags(info.value(QStringLiteral("CaptureTag")).toStringList());
        if (info.contains(QStringLiteral("CaptureDescription")))
            document->setDocumentDescription(info.value(QStringLiteral("CaptureDescription")).toString());
        const QString title = info.value(kCaptureTitle).toString();
        if (!title.isEmpty())
            document->setDocumentTitle(title);
        const int result = organizer->addDocument(document);
        if (result != RKOrganizerHandler::kResultOK && result != RKOrganizerHandler::kResultDone) {
            qCWarning(lcCapture) << "the library did not take a captured document:" << result;
            continue;
        }
        organizer->saveDocumentInSecondaryThread(document);
        made.append(document);
    }
    return made;
}

} // namespace RKCaptureDocuments
