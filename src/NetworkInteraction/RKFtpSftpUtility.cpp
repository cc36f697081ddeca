/*
 * Builds web addresses for an upload's results in three steps: choose a base address, add the
 * destination folder if the account asks for it, then put the last path part of each result entry
 * behind it. Both input maps are only read, and the answer is a new map under the same keys.
 */
#include "NetworkInteraction/RKFtpSftpUtility.h"

#include "NetworkInteraction/RKFTPBrowserDatasource.h"
#include "NetworkInteraction/RKFileTransferAccount.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSiteInterface.h"

QVariantMap RKFtpSftpUtility::successInfoModifiedWithWebAddress(const QVariantMap &successInfo,
                                                                const QVariantMap &accountInfo)
{
    QString base = accountInfo.value(kWebAddress).toString();
    if (base.isEmpty()) {
        const QString site = accountInfo.value(kSiteName).toString();
        const QString scheme = site == QLatin1String("FTP")    ? QStringLiteral("ftp://")
                               : site == QLatin1String("SFTP") ? QStringLiteral("sftp://")
                                                               : QStringLiteral("http://");
        base = accountInfo.value(kProtocolURL).toString();
        if (!base.startsWith(scheme, Qt::CaseInsensitive))
            base.prepend(scheme);
    }
    if (base.endsWith(u'/'))
        base.chop(1);
    QString folder = base;
    if (accountInfo.value(kAppendPathsToBaseURL).toInt() == 1) {
        QString path = successInfo.value(kFilePath).toString();
        // Exactly one slash leads and none trails, so "a/b/" becomes "/a/b". An empty path becomes
        // "/" and then nothing, which leaves just the base.
        if (!path.startsWith(u'/'))
            path.prepend(u'/');
        if (path.endsWith(u'/'))
            path.chop(1);
        folder += path;
    }
    folder += u'/';
    QVariantMap result;
    // Only the last non-empty path part is kept, so "/up/shot.png" gives "shot.png".
    for (auto entry = successInfo.begin(); entry != successInfo.end(); ++entry)
        result.insert(entry.key(),
                      folder + entry.value().toString().section(u'/', -1, -1, QString::SectionSkipEmpty));
    result.insert(kAlbunURL, folder);
    return result;
}
