/*
 * Turns a downloaded description and its signature into a feed value. The signature is checked
 * over the raw bytes before they are parsed, and the status tells how far the reading came.
 */
#include "Application Controller/SoftwareUpdate/RKUpdateFeed.h"

#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/VersionComparator.h"
#include "Platform/Update/UpdateSignature.h"

#include <QVariantMap>

namespace {

// The entries for texts are named by the localization, so one description carries a text per language.
QString localizedEntry(const QVariantMap &info, const char *key)
{
    return info.value(platform::localized(QString::fromLatin1(key))).toString();
}

} // namespace

RKUpdateFeed RKUpdateFeed::fromSignedData(const QByteArray &description, const QByteArray &signature,
                                          const QByteArray &publicKey)
{
    RKUpdateFeed feed;
    if (!platform::verifyDetachedSignature(description, signature, publicKey)) {
        feed.status = kUnsigned;
        return feed;
    }
    platform::Error error;
    const QVariantMap top = platform::PropertyList::fromData(description, &error).toMap();
    const QVariantMap info = top.value(kAppInfoKey).toMap();
    feed.version = info.value(kAppVersionKey).toString();
    // The status is still kUnreadable here, its starting value; a description that parses but
    // names no version ends the same way.
    if (!error.isNull() || feed.version.isEmpty())
        return feed;
    feed.status = kValid;
    feed.siteUrl = top.value(kSiteUrlKey).toString();
    // Only the number 2 withholds the release; a missing or non-numeric entry converts to 0 and
    // does not.
    feed.withheld = info.value(kUpdateOSversionKey).toString().trimmed().toLongLong() == 2;
    feed.message = localizedEntry(info, "AppInfoDescriptionKey");
    feed.releaseNotesTitle = localizedEntry(info, "AppInfoReleaseNotesTitle");
    feed.releaseNotes = localizedEntry(info, "AppInfoReleaseNotes");
    // 64 hex digits give the 32 bytes of a SHA-256. Another size leaves the field empty, and the
    // update handler then does not install the release itself.
    const QByteArray hash = QByteArray::fromHex(info.value(kArchiveSha256Key).toString().toLatin1());
    if (hash.size() == 32)
        feed.archiveSha256 = hash;
    bool ok = false;
    // A missing, non-numeric, zero or negative length leaves -1, which also rules out installing.
    const qint64 length = info.value(kArchiveLengthKey).toLongLong(&ok);
    if (ok && length > 0)
        feed.archiveLength = length;
    return feed;
}

bool RKUpdateFeed::isNewerThan(const QString &runningVersion) const
{
    // A refused feed is not newer than anything, whatever its version field holds.
    return status == kValid && platform::compareVersions(version, runningVersion) > 0;
}
