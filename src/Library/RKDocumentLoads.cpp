#include "Library/RKDocumentLoads.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKDocumentLoadRequest.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKOrganizerRoles.h"
#include "NetworkInteraction/RKRequestOperation.h"
#include "Platform/Foundation/NotificationCenter.h"

using organizer::center;

RKDocumentLoads::RKDocumentLoads(RKOrganizerHandler &organizer) : mOrganizer(organizer)
{
    mDocumentLoadQueue.setMaxThreadCount(1);
    for (const QString &name : {kDocumentIsLoadedNotification, kDocumentLoadError}) {
        center().addObserver(
            name, nullptr,
            [this](const platform::Notification &notification) {
                documentIsLoadeIntoMemory(notification.object);
            },
            this);
    }
}

RKDocumentLoads::~RKDocumentLoads()
{
    center().removeObserver(this);
}

void RKDocumentLoads::loadDocument(const std::shared_ptr<RKDocument> &document)
{
    if (!document)
        return;
    if (document->isLoaded()) {
        center().post(kSetActiveDocumentSettingNotification, document.get());
        return;
    }
    std::shared_ptr<RKDocumentLoadRequest> request;
    {
        std::lock_guard guard(mOrganizer.lock());
        if (checkIfDocExists(document))
            return;
        if (mDocumentsPendingForLoad.size() >= kMaximumPendingLoads) {
            const auto oldest = mDocumentsPendingForLoad.takeFirst();
            oldest->cancelRequest();
        }
        request = std::make_shared<RKDocumentLoadRequest>();
        request->setDocument(document);
        mDocumentsPendingForLoad.append(request);
    }
    auto *operation = new RKRequestOperation(request);
    operation->setAutoDelete(true);
    mDocumentLoadQueue.start(operation);
}

std::shared_ptr<RKDocumentLoadRequest>
RKDocumentLoads::checkIfDocExists(const std::shared_ptr<RKDocument> &document) const
{
    std::lock_guard guard(mOrganizer.lock());
    for (const auto &request : mDocumentsPendingForLoad) {
        if (request->document() == document)
            return request;
    }
    return nullptr;
}

qsizetype RKDocumentLoads::numberOfPendingLoads() const
{
    std::lock_guard guard(mOrganizer.lock());
    return mDocumentsPendingForLoad.size();
}

void RKDocumentLoads::documentIsLoadeIntoMemory(const void *document)
{
    std::lock_guard guard(mOrganizer.lock());
    mDocumentsPendingForLoad.removeIf([document](const std::shared_ptr<RKDocumentLoadRequest> &request) {
        return request->document().get() == document;
    });
}

void RKDocumentLoads::cancelPendingLoad(const std::shared_ptr<RKDocument> &document)
{
    if (!document)
        return;
    std::lock_guard guard(mOrganizer.lock());
    mDocumentsPendingForLoad.removeIf([&](const std::shared_ptr<RKDocumentLoadRequest> &request) {
        if (request->document() != document)
            return false;
        request->cancelRequest();
        return true;
    });
}

void RKDocumentLoads::cancelPendingLoads()
{
    std::lock_guard guard(mOrganizer.lock());
    for (const auto &request : std::as_const(mDocumentsPendingForLoad))
        request->cancelRequest();
    mDocumentsPendingForLoad.clear();
}
