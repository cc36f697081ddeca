#include "Document/RKDocumentCreator.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Document/RKMovieDocument.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDocumentCreator, "ravik.document.creator")

RKDocumentCreator &RKDocumentCreator::sharedDocumentCreator()
{
    // Made once, under the static initialisation's own lock.
    static RKDocumentCreator creator;
    return creator;
}

std::shared_ptr<RKDocument> RKDocumentCreator::documentForType(int mediaType) const
{
    if (mediaType == kDocumentMediaTypeImage)
        return std::make_shared<RKImageDocument>();
    if (mediaType == kDocumentMediaTypeMovie)
        return std::make_shared<RKMovieDocument>();
    qCWarning(lcDocumentCreator) << "No document kind has the media type" << mediaType;
    return nullptr;
}

std::shared_ptr<RKDocument> RKDocumentCreator::documentForType(int mediaType,
                                                               const QString &importFilePath) const
{
    std::shared_ptr<RKDocument> document = documentForType(mediaType);
    if (document)
        document->setImportFilePath(importFilePath);
    return document;
}
