#pragma once

#include <QDateTime>
#include <QMutex>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The metadata of one document: the fields of its summary file and of its row in the library database.
//
// Plain setters change memory only. The update operations write the library database first and change the
// field only when the database accepted the value; each accepted change marks the record so that the next
// save rewrites the summary. Fields may be read on a saving thread while the interface updates them.
class RKDocumentInfo {
public:
    RKDocumentInfo();

    QString documentName() const;
    void setDocumentName(const QString &name);
    QDateTime documentCreationDate() const;
    void setDocumentCreationDate(const QDateTime &date);
    int documentType() const;
    void setDocumentType(int type);
    int documentMediaType() const;
    void setDocumentMediaType(int mediaType);
    // Null while the document has no tags.
    QStringList documentTags() const;
    void setDocumentTags(const QStringList &tags);
    bool hasDocumentTags() const;
    QVariantList documentSharedBy() const;
    void setDocumentSharedBy(const QVariantList &shareCodes);
    QVariantMap documentUploadURLs() const;
    void setDocumentUploadURLs(const QVariantMap &uploadURLs);
    QString documentDescription() const;
    void setDocumentDescription(const QString &description);
    QString documentTitle() const;
    void setDocumentTitle(const QString &title);
    QString documentURL() const;
    void setDocumentURL(const QString &url);
    QSizeF documentSize() const;
    void setDocumentSize(QSizeF size);
    double documentDuration() const;
    void setDocumentDuration(double seconds);
    bool isInfoUpdated() const;

    // Database first, then memory; answer the database's result code.
    int updateType(int type, const QString &documentKey);
    int updateTags(const QStringList &tags, const QString &documentKey);
    int updateDescription(const QString &description, const QString &documentKey);
    int updateDocumentTitle(const QString &title, const QString &documentKey);
    int updateDocumentURL(const QString &url, const QString &documentKey);
    int updateDocumentCreationDate(const QDateTime &date, const QString &documentKey);
    int updateDocumentMediaType(int mediaType, const QString &documentKey);
    int updateDocumentDuration(qint64 seconds, const QString &documentKey);
    // 0 without asking the database when the size is the stored one.
    int updateDocumentSize(QSizeF size, const QString &documentKey);
    // These keep their change in memory whatever the database answers.
    void updateDocumentSharedBy(const QVariantList &shareCodes, const QString &documentKey);
    void addToDocumentSharedBy(int shareCode, const QString &documentKey);
    void addUploadURL(const QString &url, const QString &siteId, const QString &documentKey);

    // Summary exchange.
    void fillInfo(QVariantMap &info) const;
    // A null map stands for a summary that could not be read.
    void setInfo(const QVariantMap &info);
    // Pushes every field into the database row; memory, row and summary then agree.
    void updateInfoForDocumentKey(const QString &documentKey);

private:
    template <typename Update, typename Apply> int updateField(Update &&update, Apply &&apply);

    mutable QMutex mMutex;
    QString mDocumentName;
    QDateTime mDocumentCreationDate;
    int mDocumentType = 0;
    int mDocumentMediaType = 0;
    QStringList mDocumentTags;
    bool mHasDocumentTags = false;
    QVariantList mDocumentSharedBy;
    QVariantMap mDocumentUploadURLs;
    QString mDocumentDescription;
    QString mDocumentTitle;
    QString mDocumentURL;
    QSizeF mDocumentSize{0, 0};
    double mDocumentDuration = -1.0;
    bool mIsInfoUpdated = false;
};
