#include "Document/RKDocumentLoadRequest.h"

#include "Document/RKDocument.h"

#include <QMutexLocker>

std::shared_ptr<RKDocument> RKDocumentLoadRequest::document() const
{
    QMutexLocker locker(&mDocumentMutex);
    return mDocument;
}

void RKDocumentLoadRequest::setDocument(std::shared_ptr<RKDocument> document)
{
    QMutexLocker locker(&mDocumentMutex);
    mDocument = std::move(document);
}

void RKDocumentLoadRequest::performRequest()
{
    RKRequest::performRequest();
    if (std::shared_ptr<RKDocument> loading = document())
        loading->beginLoad();
    requestCompletedWithInfo({});
}

void RKDocumentLoadRequest::cancelRequest()
{
    RKRequest::cancelRequest();
    if (std::shared_ptr<RKDocument> loading = document())
        loading->endLoad();
    requestCancelled();
}
