#include "Library/RKOrganizerHandler.h"

#include "Library/RKDatabaseInterface.h"

RKOrganizerHandler *RKOrganizerHandler::sharedOrganizerHandler()
{
    // Created on first use; the static's initialisation is thread-safe and it lives until the process ends.
    static RKOrganizerHandler *instance = new RKOrganizerHandler();
    return instance;
}

RKOrganizerHandler::RKOrganizerHandler() = default;

std::shared_ptr<RKDatabaseInterface> RKOrganizerHandler::database() const
{
    return RKDatabaseInterface::sharedDatabaseInterface();
}

std::shared_ptr<RKDocument> RKOrganizerHandler::documentForKey(const QString &key)
{
    std::lock_guard guard(mLock);
    auto found = mDocumentList.find(key);
    return found == mDocumentList.end() ? nullptr : found->second;
}

size_t RKOrganizerHandler::documentCount() const
{
    std::lock_guard guard(mLock);
    return mDocumentList.size();
}

void RKOrganizerHandler::updateDocumentAnnotationState(bool annotated, const QString &documentKey)
{
    database()->updateDocumentAnnotationState(annotated, documentKey);
}

void RKOrganizerHandler::updateDocumentPublishType(const QVariantList &shareCodes, const QString &documentKey)
{
    database()->updateDocumentPublishType(shareCodes, documentKey);
}

void RKOrganizerHandler::updateDocumentUploadURLInfo(const QVariantMap &uploadURLs,
                                                     const QString &documentKey)
{
    database()->updateDocumentUploadURL(uploadURLs, documentKey);
}

int RKOrganizerHandler::updateDocumentType(qint64 type, const QString &documentKey)
{
    return database()->updateDocumentType(static_cast<int>(type), documentKey);
}

int RKOrganizerHandler::updateDocumentMediaType(qint64 mediaType, const QString &documentKey)
{
    return database()->updateDocumentMediaType(static_cast<int>(mediaType), documentKey);
}

int RKOrganizerHandler::updateDocumentTags(const QStringList &tags, const QString &documentKey)
{
    return database()->updateDocumentTags(tags, documentKey);
}

int RKOrganizerHandler::updateDocumentDescription(const QString &description, const QString &documentKey)
{
    return database()->updateDocumentDescription(description, documentKey);
}

int RKOrganizerHandler::updateDocumentTitle(const QString &title, const QString &documentKey)
{
    return database()->updateDocumentTitle(title, documentKey);
}

int RKOrganizerHandler::updateDocumentURL(const QString &url, const QString &documentKey)
{
    return database()->updateDocumentURL(url, documentKey);
}

int RKOrganizerHandler::updateDocumentSize(const QString &sizeText, const QString &documentKey)
{
    return database()->updateDocumentSize(sizeText, documentKey);
}

int RKOrganizerHandler::updateDocumentDuration(qint64 seconds, const QString &documentKey)
{
    return database()->updateDocumentDuration(static_cast<int>(seconds), documentKey);
}

int RKOrganizerHandler::updateDocumentCreationDate(const QDateTime &date, const QString &documentKey)
{
    return database()->updateDocumentCreationDate(date, documentKey);
}

int RKOrganizerHandler::updateDocumentMovieName(const QString &movieName, const QString &documentKey)
{
    return database()->updateDocumentMovieName(movieName, documentKey);
}
