#include "Library/RKDocumentRecord.h"

#include "Library/RKDatabaseKeys.h"

QVariantList RKDocumentRecord::shareCodeList() const
{
    if (shareCodes.isEmpty())
        return {};
    QVariantList codes;
    codes.reserve(shareCodes.size());
    for (const int code : shareCodes)
        codes.append(code);
    return codes;
}

QVariantMap RKDocumentRecord::toMap() const
{
    QVariantMap record{{kDocumentKey, key},
                       {kDocumentName, name},
                       {kDocumentType, type},
                       {kDocumentState, state},
                       {kDocumentIsAnnotated, isAnnotated},
                       {kDocumentMediaType, mediaType},
                       {kDocumentDuration, duration},
                       {kDocumentPublishType, shareCodeList()},
                       {kDocUploadURL, uploadURLs}};
    if (creationDate.isValid())
        record.insert(kDocumentCreationDate, creationDate.dateTime());
    const auto insertText = [&](const QString &recordKey, const QString &text) {
        if (!text.isNull())
            record.insert(recordKey, text);
    };
    insertText(kDocumentDescription, description);
    insertText(kDocumentURL, url);
    insertText(kDocumentTitle, title);
    insertText(kDocumentSize, size);
    insertText(kMovieName, movieName);
    insertText(kDocumentDurationString, durationString);
    if (tagged)
        record.insert(kDocumentTags, tags);
    return record;
}

RKDocumentRecord RKDocumentRecord::fromMap(const QVariantMap &map)
{
    const auto text = [&](const QString &recordKey) {
        const auto found = map.constFind(recordKey);
        if (found == map.constEnd())
            return QString();
        QString value = found.value().toString();
        return value.isNull() ? QString(QLatin1String("")) : value;
    };
    RKDocumentRecord record;
    record.key = map.value(kDocumentKey).toString();
    record.name = map.value(kDocumentName).toString();
    record.type = map.value(kDocumentType).toInt();
    record.state = map.value(kDocumentState).toInt();
    record.creationDate = map.value(kDocumentCreationDate).toDateTime();
    record.isAnnotated = map.value(kDocumentIsAnnotated).toInt();
    record.mediaType = map.value(kDocumentMediaType).toInt();
    record.duration = map.value(kDocumentDuration).toInt();
    record.description = text(kDocumentDescription);
    record.url = text(kDocumentURL);
    record.title = text(kDocumentTitle);
    record.size = text(kDocumentSize);
    record.movieName = text(kMovieName);
    record.durationString = text(kDocumentDurationString);
    record.tagged = map.contains(kDocumentTags);
    record.tags = map.value(kDocumentTags).toStringList();
    for (const QVariant &code : map.value(kDocumentPublishType).toList())
        record.shareCodes.append(code.toInt());
    record.uploadURLs = map.value(kDocUploadURL).toMap();
    return record;
}
