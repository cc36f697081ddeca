#include "Document/RKDocumentInfo.h"

#include "Document/GeometryStrings.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKDocumentLibraryServices.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QLoggingCategory>
#include <QMutexLocker>

Q_LOGGING_CATEGORY(lcDocumentInfo, "ravik.document.info")

namespace {

RKDocumentLibraryServices *library()
{
    RKDocumentLibraryServices *services = RKDocumentLibraryServices::shared();
    if (!services)
        qCWarning(lcDocumentInfo) << "no library is open; the document's row cannot be written";
    return services;
}

QStringList stringList(const QVariant &value)
{
    QStringList list;
    for (const QVariant &item : value.toList())
        list.append(item.toString());
    return list;
}

} // namespace

RKDocumentInfo::RKDocumentInfo() : mDocumentTitle(platform::localized(kDefaultDocTitle))
{
}

#define RK_GETTER(Type, name, field)                                                                         \
    Type RKDocumentInfo::name() const                                                                        \
    {                                                                                                        \
        QMutexLocker locker(&mMutex);                                                                        \
        return field;                                                                                        \
    }
#define RK_SETTER(Type, name, field)                                                                         \
    void RKDocumentInfo::name(Type value)                                                                    \
    {                                                                                                        \
        QMutexLocker locker(&mMutex);                                                                        \
        field = value;                                                                                       \
    }

RK_GETTER(QString, documentName, mDocumentName)
RK_SETTER(const QString &, setDocumentName, mDocumentName)
RK_GETTER(QDateTime, documentCreationDate, mDocumentCreationDate)
RK_SETTER(const QDateTime &, setDocumentCreationDate, mDocumentCreationDate)
RK_GETTER(int, documentType, mDocumentType)
RK_SETTER(int, setDocumentType, mDocumentType)
RK_GETTER(int, documentMediaType, mDocumentMediaType)
RK_SETTER(int, setDocumentMediaType, mDocumentMediaType)
RK_GETTER(QStringList, documentTags, mDocumentTags)
RK_GETTER(bool, hasDocumentTags, mHasDocumentTags)
RK_GETTER(QVariantList, documentSharedBy, mDocumentSharedBy)
RK_SETTER(const QVariantList &, setDocumentSharedBy, mDocumentSharedBy)
RK_GETTER(QVariantMap, documentUploadURLs, mDocumentUploadURLs)
RK_SETTER(const QVariantMap &, setDocumentUploadURLs, mDocumentUploadURLs)
RK_GETTER(QString, documentDescription, mDocumentDescription)
RK_SETTER(const QString &, setDocumentDescription, mDocumentDescription)
RK_GETTER(QString, documentTitle, mDocumentTitle)
RK_SETTER(const QString &, setDocumentTitle, mDocumentTitle)
RK_GETTER(QString, documentURL, mDocumentURL)
RK_SETTER(const QString &, setDocumentURL, mDocumentURL)
RK_GETTER(QSizeF, documentSize, mDocumentSize)
RK_SETTER(QSizeF, setDocumentSize, mDocumentSize)
RK_GETTER(double, documentDuration, mDocumentDuration)
RK_SETTER(double, setDocumentDuration, mDocumentDuration)
RK_GETTER(bool, isInfoUpdated, mIsInfoUpdated)

#undef RK_GETTER
#undef RK_SETTER

void RKDocumentInfo::setDocumentTags(const QStringList &tags)
{
    QMutexLocker locker(&mMutex);
    mDocumentTags = tags;
    // An empty list marks nothing: pushing a record without tags must not add an empty tag list to every
    // summary. Tags that were there and are now cleared stay marked, so the summary loses them.
    mHasDocumentTags = mHasDocumentTags || !tags.isEmpty();
}

template <typename Update, typename Apply> int RKDocumentInfo::updateField(Update &&update, Apply &&apply)
{
    RKDocumentLibraryServices *services = library();
    const int result = services ? update(*services) : RKDocumentLibraryServices::kLibraryUnavailable;
    if (RKDocumentLibraryServices::isSuccess(result)) {
        apply();
        QMutexLocker locker(&mMutex);
        mIsInfoUpdated = true;
    }
    return result;
}

int RKDocumentInfo::updateType(int type, const QString &documentKey)
{
    return updateField([&](RKDocumentLibraryServices &s) { return s.updateDocumentType(type, documentKey); },
                       [&] { setDocumentType(type); });
}

int RKDocumentInfo::updateTags(const QStringList &tags, const QString &documentKey)
{
    return updateField([&](RKDocumentLibraryServices &s) { return s.updateDocumentTags(tags, documentKey); },
                       [&] { setDocumentTags(tags); });
}

int RKDocumentInfo::updateDescription(const QString &description, const QString &documentKey)
{
    return updateField(
        [&](RKDocumentLibraryServices &s) { return s.updateDocumentDescription(description, documentKey); },
        [&] { setDocumentDescription(description); });
}

int RKDocumentInfo::updateDocumentTitle(const QString &title, const QString &documentKey)
{
    return updateField(
        [&](RKDocumentLibraryServices &s) { return s.updateDocumentTitle(title, documentKey); },
        [&] { setDocumentTitle(title); });
}

int RKDocumentInfo::updateDocumentURL(const QString &url, const QString &documentKey)
{
    return updateField([&](RKDocumentLibraryServices &s) { return s.updateDocumentURL(url, documentKey); },
                       [&] { setDocumentURL(url); });
}

int RKDocumentInfo::updateDocumentCreationDate(const QDateTime &date, const QString &documentKey)
{
    return updateField(
        [&](RKDocumentLibraryServices &s) { return s.updateDocumentCreationDate(date, documentKey); },
        [&] { setDocumentCreationDate(date); });
}

int RKDocumentInfo::updateDocumentMediaType(int mediaType, const QString &documentKey)
{
    return updateField(
        [&](RKDocumentLibraryServices &s) { return s.updateDocumentMediaType(mediaType, documentKey); },
        [&] { setDocumentMediaType(mediaType); });
}

int RKDocumentInfo::updateDocumentDuration(qint64 seconds, const QString &documentKey)
{
    return updateField(
        [&](RKDocumentLibraryServices &s) { return s.updateDocumentDuration(seconds, documentKey); },
        [&] { setDocumentDuration(double(seconds)); });
}

int RKDocumentInfo::updateDocumentSize(QSizeF size, const QString &documentKey)
{
    if (size == documentSize())
        return RKDocumentLibraryServices::kResultOK;
    const QString text = GeometryStrings::stringFromSize(size);
    return updateField([&](RKDocumentLibraryServices &s) { return s.updateDocumentSize(text, documentKey); },
                       [&] { setDocumentSize(size); });
}

void RKDocumentInfo::updateDocumentSharedBy(const QVariantList &shareCodes, const QString &documentKey)
{
    if (RKDocumentLibraryServices *services = library())
        services->updateDocumentPublishType(shareCodes, documentKey);
    QMutexLocker locker(&mMutex);
    mDocumentSharedBy = shareCodes;
    mIsInfoUpdated = true;
}

void RKDocumentInfo::addToDocumentSharedBy(int shareCode, const QString &documentKey)
{
    QVariantList shareCodes;
    {
        QMutexLocker locker(&mMutex);
        bool present = false;
        for (const QVariant &code : std::as_const(mDocumentSharedBy))
            present = present || code.toLongLong() == shareCode;
        if (!present)
            mDocumentSharedBy.append(shareCode);
        shareCodes = mDocumentSharedBy;
    }
    if (RKDocumentLibraryServices *services = library())
        services->updateDocumentPublishType(shareCodes, documentKey);
    {
        QMutexLocker locker(&mMutex);
        mIsInfoUpdated = true;
    }
    platform::NotificationCenter::defaultCenter().post(kDocumentSharedByIsUpdatedNotification, this,
                                                       {{kDocumentUpdateState, 3}});
}

void RKDocumentInfo::addUploadURL(const QString &url, const QString &siteId, const QString &documentKey)
{
    QVariantMap uploadURLs;
    {
        QMutexLocker locker(&mMutex);
        mDocumentUploadURLs.insert(siteId, url);
        uploadURLs = mDocumentUploadURLs;
    }
    if (RKDocumentLibraryServices *services = library())
        services->updateDocumentUploadURLInfo(uploadURLs, documentKey);
}

void RKDocumentInfo::fillInfo(QVariantMap &info) const
{
    QMutexLocker locker(&mMutex);
    if (!mDocumentName.isNull())
        info.insert(kDocName, mDocumentName);
    if (mDocumentCreationDate.isValid())
        info.insert(kDocCreationDate, mDocumentCreationDate);
    if (mHasDocumentTags)
        info.insert(kDocTags, mDocumentTags);
    info.insert(kDocPublishType, mDocumentSharedBy);
    info.insert(kDocUploadURL, mDocumentUploadURLs);
    if (!mDocumentDescription.isNull())
        info.insert(kDocDescription, mDocumentDescription);
    if (!mDocumentURL.isNull())
        info.insert(kDocURL, mDocumentURL);
    if (!mDocumentTitle.isNull())
        info.insert(kDocTitle, mDocumentTitle);
    info.insert(kDocType, mDocumentType);
    info.insert(kDocSize, GeometryStrings::stringFromSize(mDocumentSize));
    info.insert(kDocMediaType, mDocumentMediaType);
    info.insert(kDocDuration, qint64(mDocumentDuration));
}

void RKDocumentInfo::setInfo(const QVariantMap &info)
{
    QMutexLocker locker(&mMutex);
    mDocumentType = info.value(kDocType).toInt();
    mDocumentSize = info.contains(kDocSize) ? GeometryStrings::sizeFromString(info.value(kDocSize).toString())
                                            : QSizeF(0, 0);
    mDocumentMediaType = info.value(kDocMediaType).toInt();
    mHasDocumentTags = info.contains(kDocTags);
    mDocumentTags = stringList(info.value(kDocTags));
    mDocumentSharedBy = info.value(kDocPublishType).toList();
    mDocumentUploadURLs = info.value(kDocUploadURL).toMap();
    mDocumentDescription =
        info.contains(kDocDescription) ? info.value(kDocDescription).toString() : QString();
    mDocumentTitle = info.contains(kDocTitle) ? info.value(kDocTitle).toString() : QString();
    mDocumentURL = info.contains(kDocURL) ? info.value(kDocURL).toString() : QString();
    mDocumentDuration = double(info.value(kDocDuration).toLongLong());
    // The library row normally supplies the date; a record without one (a library rebuilt from its
    // packages) keeps the summary's, so the next summary write does not drop it.
    if (!mDocumentCreationDate.isValid())
        mDocumentCreationDate = info.value(kDocCreationDate).toDateTime();
}

void RKDocumentInfo::updateInfoForDocumentKey(const QString &documentKey)
{
    updateType(documentType(), documentKey);
    updateDocumentCreationDate(documentCreationDate(), documentKey);
    updateDocumentSize(documentSize(), documentKey);
    updateDocumentMediaType(documentMediaType(), documentKey);
    updateTags(documentTags(), documentKey);
    updateDocumentSharedBy(documentSharedBy(), documentKey);
    updateDescription(documentDescription(), documentKey);
    updateDocumentTitle(documentTitle(), documentKey);
    updateDocumentURL(documentURL(), documentKey);
    updateDocumentDuration(qint64(documentDuration()), documentKey);
    QMutexLocker locker(&mMutex);
    mIsInfoUpdated = false;
}
