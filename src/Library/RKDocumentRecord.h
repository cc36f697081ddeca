#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// A record's creation date. The library's own dates are kept as their moment and offset from UTC and
// made into a QDateTime when asked: a QDateTime with an offset keeps its data on the heap, which cost one
// allocation (and one release) per record of a whole read.
class RKRecordDate {
public:
    RKRecordDate() = default;
    RKRecordDate(const QDateTime &date) : mDate(date) {}
    static RKRecordDate fromUtcMSecs(qint64 msecs, int offsetSeconds)
    {
        RKRecordDate date;
        date.mMSecs = msecs;
        date.mOffset = offsetSeconds;
        date.mHasOffset = true;
        return date;
    }
    bool isValid() const { return mHasOffset || mDate.isValid(); }
    QDateTime dateTime() const
    {
        return mHasOffset ? QDateTime::fromMSecsSinceEpoch(mMSecs, Qt::OffsetFromUTC, mOffset) : mDate;
    }
    operator QDateTime() const { return dateTime(); }

private:
    QDateTime mDate;
    qint64 mMSecs = 0;
    int mOffset = 0;
    bool mHasOffset = false;
};
Q_DECLARE_TYPEINFO(RKRecordDate, Q_RELOCATABLE_TYPE);

// One document's row in the library database with its share history, upload addresses and tags, as the
// database interface reads it. A plain struct: reading the whole library builds one of these per document,
// and a keyed map per record cost more than the read itself. toMap() gives the keyed form of the same
// record (the keys of the summary file and of the database's write operations) for those that need it.
struct RKDocumentRecord {
    QString key;
    QString name;
    int type = 0;
    int state = 0;             // 1 in the trash
    RKRecordDate creationDate; // invalid when the stored text is not a date
    int isAnnotated = 0;
    int mediaType = 0;
    int duration = 0;
    // Texts of columns that may be NULL: a null QString is a NULL column, an empty one an empty text.
    QString description;
    QString url;
    QString title;
    QString size;
    QString movieName;
    QString durationString;
    // Tags are read only for a row marked tagged; an untagged row has none (not even an empty list).
    bool tagged = false;
    QStringList tags;
    QList<int> shareCodes;
    QVariantMap uploadURLs; // service to address

    QVariantList shareCodeList() const;
    // The record under the keys of the summary file and of the write operations: the texts of NULL
    // columns, an invalid date and an untagged row's tags left out.
    QVariantMap toMap() const;
    // The record of a keyed one (a document's own information, a summary file); a text key that is
    // missing gives a null text, one that is present at least an empty one.
    static RKDocumentRecord fromMap(const QVariantMap &map);
};
// Every member is relocatable: a list of records grows by moving memory, not record by record.
Q_DECLARE_TYPEINFO(RKDocumentRecord, Q_RELOCATABLE_TYPE);
