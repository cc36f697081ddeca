#pragma once

#include <QByteArray>
#include <QString>

// The update description the maker publishes: a property list with a detached Ed25519 signature served
// beside it. Nothing of it is read before the signature is checked against the program's trusted key.
struct RKUpdateFeed {
    enum Status { kValid, kUnsigned, kUnreadable };

    // The signed description, or the reason it is refused.
    static RKUpdateFeed fromSignedData(const QByteArray &description, const QByteArray &signature,
                                       const QByteArray &publicKey);

    // Whether the release is offered at all ("UpdateOSversion" 2 withholds it from every system).
    bool isWithheld() const { return withheld; }
    // Whether the release is newer than the running version.
    bool isNewerThan(const QString &runningVersion) const;

    Status status = kUnreadable;
    QString version;
    QString siteUrl;
    QString message;
    QString releaseNotesTitle;
    QString releaseNotes;
    bool withheld = false;
    // The archive the description vouches for: its SHA-256 (32 bytes) and length; none when it names none.
    QByteArray archiveSha256;
    qint64 archiveLength = -1;
};

inline const QString kAppInfoKey = QStringLiteral("AppInfoKey");
inline const QString kAppVersionKey = QStringLiteral("AppVersion");
inline const QString kSiteUrlKey = QStringLiteral("SiteUrl");
inline const QString kUpdateOSversionKey = QStringLiteral("UpdateOSversion");
inline const QString kArchiveSha256Key = QStringLiteral("ArchiveSHA256");
inline const QString kArchiveLengthKey = QStringLiteral("ArchiveLength");
