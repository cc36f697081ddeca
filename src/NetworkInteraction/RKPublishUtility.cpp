/*
 * Answers what the publishing sheets ask about a site and prepares the outcome of a publish for
 * display. Site questions go to a fixed table first; several of them then fall back on what the
 * site's plug-in says of itself, which can trigger the loading of plug-ins. The remaining
 * functions work on results: they match items to addresses or errors through the document key that
 * both carry, and collect links for the clipboard or titles for the error rows.
 */
#include "NetworkInteraction/RKPublishUtility.h"

#include "Document/RKDocumentKeys.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKCommonPublishUIController.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace {

// One row of the site table. The media value is 0 for images, 1 for videos and 2 for both, the
// same scale a plug-in uses for "MediaType". The default name and the kind are keys for
// localization, while the name is shown as it is.
struct SiteFacts {
    const QString *site;
    int media;
    bool terms;
    const char *icon;
    bool ownSheet;
    const char *name;
    const char *defaultName;
    const char *kind;
};

// Gives null for a site outside the table, which callers take as the sign to ask the plug-in or to
// use a default. The rows are static, so the pointer stays valid.
const SiteFacts *factsFor(const QString &site)
{
    static const SiteFacts table[] = {
        {&kFlickrSiteId, 0, true, "flickrIcon.png", true, "Flickr", "My Flickr Account", "images"},
        {&kYouTubeSiteId, 1, true, "youTube.png", true, "YouTube", "My YouTube Account", "videos"},
        {&kFTPSiteId, 2, false, "ftp.png", false, "FTP", "Default FTP Account Name", "imagesorvideos"},
        {&kSFTPSiteId, 2, false, "ftp.png", false, "SFTP", "Default SFTP Account Name", "imagesorvideos"},
        {&kEverNoteSiteid, 2, false, "evernote.png", true, "Evernote", "My Evernote Account",
         "imagesorvideos"},
        {&kTumblrSiteId, 2, false, "tumblr.png", true, "Tumblr", "My Tumblr Account", "imagesorvideos"},
        {&kDropboxSiteID, 2, false, "dropbox.png", true, "Dropbox", "My Dropbox Account", "imagesorvideos"},
        {&kGoogleDriveSiteId, 2, false, "GoogleDrive.png", true, "Google Drive", "My Google Drive Account",
         "imagesorvideos"},
    };
    for (const SiteFacts &facts : table)
        if (*facts.site == site)
            return &facts;
    return nullptr;
}

} // namespace

int RKPublishUtility::mediaTypeSupprotedForSite(const QString &site)
{
    const SiteFacts *facts = factsFor(site);
    if (facts)
        return facts->media;
    // A site of a plug-in outside the table takes what its plug-in says, both when it says nothing.
    if (RKSiteInterface *plugin = RKPublishRequestProcessor::sharedRequestProcessor()->siteManager(site))
        return int(plugin->getSiteInfo().value(QStringLiteral("MediaType"), 2).toInt());
    // A site known to neither the table nor a plug-in gets 0, the same value as images only.
    return 0;
}

// Only table rows can ask for terms; a plug-in's site answers false.
bool RKPublishUtility::isTOSRequiredForSite(const QString &site)
{
    const SiteFacts *facts = factsFor(site);
    return facts && facts->terms;
}

QIcon RKPublishUtility::getIconForSite(const QString &site)
{
    const SiteFacts *facts = factsFor(site);
    if (!facts)
        return {};
    // The icon name already carries its extension, so the type argument stays empty.
    const QString path = platform::Bundle::mainBundle().pathForResource(QString::fromLatin1(facts->icon), {});
    return path.isEmpty() ? QIcon() : QIcon(path);
}

bool RKPublishUtility::isCustomPublishSupportedForSite(const QString &site)
{
    // A sheet registered for a site (a plug-in's site too) is offered as well.
    const SiteFacts *facts = factsFor(site);
    // The table's flag is enough by itself. A site with the flag off, such as FTP, is offered only
    // once a sheet is registered for it.
    return (facts && facts->ownSheet) || RKCommonPublishUIController::hasSheetForSite(site);
}

bool RKPublishUtility::shouldRedirectToPreferencesOnZeroLocationForSite(const QString &site)
{
    return site == kFTPSiteId || site == kSFTPSiteId;
}

QString RKPublishUtility::siteNameForSite(const QString &site)
{
    // The table comes first, so a plug-in serving one of these sites does not change the name
    // shown.
    if (const SiteFacts *facts = factsFor(site))
        return QString::fromLatin1(facts->name);
    if (RKSiteInterface *plugin = RKPublishRequestProcessor::sharedRequestProcessor()->siteManager(site))
        return plugin->getSiteInfo().value(kSiteName).toString();
    return {};
}

QString RKPublishUtility::defaultAccountNameForSite(const QString &site)
{
    if (const SiteFacts *facts = factsFor(site))
        return platform::localized(QString::fromLatin1(facts->defaultName));
    const QString name = siteNameForSite(site);
    // The pattern is translated before the name is put in, so one translation serves every
    // plug-in: a site named "Foo" gives "My Foo Account". Without a name the result is empty
    // rather than a pattern with a gap.
    return name.isEmpty() ? QString() : platform::localized(QStringLiteral("My %1 Account")).arg(name);
}

QString RKPublishUtility::documentTypeSupprotedForSite(const QString &site)
{
    if (const SiteFacts *facts = factsFor(site))
        return platform::localized(QString::fromLatin1(facts->kind));
    const int media = mediaTypeSupprotedForSite(site);
    // Anything but 0 or 1 reads as both kinds, so an unexpected number from a plug-in still gets a
    // text.
    return platform::localized(QString::fromLatin1(media == 0   ? "images"
                                                   : media == 1 ? "videos"
                                                                : "imagesorvideos"));
}

QString RKPublishUtility::addURLsToClipboard(const QVariantMap &result, const RKAccount *,
                                             const QList<QVariantMap> &items)
{
    // The presence of the key matters, not its content: without it every address found may be
    // copied, while with an empty map none may.
    const bool limited = result.contains(kURLCanbeCopied);
    const QVariantMap copyable = result.value(kURLCanbeCopied).toMap();
    QStringList addresses;
    for (const QVariantMap &item : items) {
        // The item's document key is also the key of its address in the result. Going through the
        // items keeps the links in publish order.
        const QString key = item.value(kPublishDocument).toString();
        const QString address = result.value(key).toString();
        if (key.isEmpty() || address.isEmpty() || (limited && !copyable.contains(key)))
            continue;
        // Full encoding makes the link usable when pasted elsewhere; a space in it becomes %20.
        addresses.append(QUrl(address, QUrl::TolerantMode).toString(QUrl::FullyEncoded));
    }
    // Returning before the clipboard is touched keeps what the person had copied earlier.
    if (addresses.isEmpty())
        return {};
    const QString text = addresses.join(QLatin1Char('\n'));
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    return text;
}

// Works on copies of the rows and keeps their number and order. A row whose document matches no
// item passes through unchanged; when several items match, the last one gives the title.
QVariantList RKPublishUtility::rowsNamingFailedItems(const QVariantList &errorList,
                                                     const QList<QVariantMap> &items)
{
    QVariantList rows;
    for (const QVariant &entry : errorList) {
        QVariantMap row = entry.toMap();
        const QString key = row.value(kPublishDocument).toString();
        for (const QVariantMap &item : items)
            if (item.value(kPublishDocument).toString() == key)
                row.insert(kFailedDocTitle, failedTitleOfItem(item));
        rows.append(row);
    }
    return rows;
}

QString RKPublishUtility::failedTitleOfItem(const QVariantMap &item)
{
    const QString title = item.value(QStringLiteral("PublishImageTitle")).toString();
    // The default title counts as no title, both as the raw key and in its translated form, since
    // either may have been stored. The image name then tells the failed items apart.
    if (!title.isEmpty() && title != kDefaultDocTitle && title != platform::localized(kDefaultDocTitle))
        return title;
    return item.value(QStringLiteral("PublishImageName")).toString();
}
