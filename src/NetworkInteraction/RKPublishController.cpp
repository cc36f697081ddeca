/*
 * Takes documents from the choice of an account to the end of their upload. The steps run in a
 * fixed order: terms of service, proxy probe, export to a private folder on a pool thread, then
 * the account's publishItems(), which reports back through the did... methods. The steps share the
 * active account, the details and the item list, so these must be set before the first one. A
 * cancel flag and a generation number discard results that arrive after a cancel, and endPublish()
 * resets the state after success, failure or cancel.
 */
#include "NetworkInteraction/RKPublishController.h"

#include "Document/RKImageDocument.h"
#include "Document/RKMovieDocument.h"
#include "Global Declarations/RKAppStatus.h"
#include "Library/RKOrganizerHandler.h"
#include "NetworkInteraction/RKAccount.h"
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKErrorDescriptions.h"
#include "NetworkInteraction/RKErrorUtility.h"
#include "NetworkInteraction/RKPublishHost.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/System/UserNotifications.h"
#include "Preferences/RKPreferenceUtility.h"
#include "UI/RKErrorPresenter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

Q_LOGGING_CATEGORY(lcPublish, "ravik.publish")

namespace {

const QString kDocWillPublishNotification = QStringLiteral("DocWillPublishNotification");

} // namespace

// Created on first use and never destroyed, so the callbacks that capture it find it alive.
RKPublishController *RKPublishController::sharedPublishController()
{
    static RKPublishController *controller = new RKPublishController;
    return controller;
}

// Reads the application-wide status bit. mIsPublishing is a separate flag, which tells the probe's
// callbacks whether they serve an upload or a sheet that is opening.
bool RKPublishController::isPublishing() const
{
    return (RKAppStatus::appStatus()->getAppStatus() & kPublishingStatus) != 0;
}

int RKPublishController::shareCodeForSite(const QString &site)
{
    static const std::pair<const QString *, int> codes[] = {
        {&kFlickrSiteId, 1},   {&kFTPSiteId, 2},    {&kSFTPSiteId, 3},    {&kYouTubeSiteId, 4},
        {&kEverNoteSiteid, 5}, {&kTumblrSiteId, 6}, {&kDropboxSiteID, 7}, {&kGoogleDriveSiteId, 13},
    };
    for (const auto &[id, code] : codes)
        if (*id == site)
            return code;
    // A plug-in's own site names its code in its description.
    if (RKSiteInterface *plugin = RKPublishRequestProcessor::sharedRequestProcessor()->siteManager(site))
        return plugin->getSiteInfo().value(QStringLiteral("ShareCode")).toInt();
    return 0;
}

// The document must not be null. Its key is put in unconditionally, as later steps find the
// document again by it; the other entries are left out when empty, so readers must allow for their
// absence.
QVariantMap RKPublishController::getPublishItemFormatFromDocument(const std::shared_ptr<RKDocument> &document)
{
    QVariantMap item{{kPublishDocument, document->documentKey()}};
    const QImage thumbnail = document->getThumbnail();
    if (!thumbnail.isNull())
        item.insert(kPublishThumbnailImage, thumbnail);
    const RKDocumentInfo &info = document->documentInfo();
    if (!document->documentTitle().isEmpty())
        item.insert(kPublishImageTitle, document->documentTitle());
    if (!info.documentDescription().isEmpty())
        item.insert(kPublishImageDescription, info.documentDescription());
    if (!info.documentTags().isEmpty())
        item.insert(kPublishImageTag, info.documentTags());
    if (!document->documentName().isEmpty())
        item.insert(kPublishImageName, document->documentName());
    return item;
}

QList<QVariantMap> RKPublishController::getPublishListForAccount(const RKAccount &account) const
{
    QList<QVariantMap> items;
    if (!mMainUIController)
        return items;
    const int media = RKPublishUtility::mediaTypeSupprotedForSite(account.siteId());
    for (const auto &document : mMainUIController->selectedDocumentListInTheDocumentTray()) {
        // A media value of 2 lets every kind of document through; any other value takes only
        // documents of that same type, so 0 skips a document of type 1.
        if (!document || (media != 2 && document->documentMediaType() != media))
            continue;
        platform::NotificationCenter::defaultCenter().post(kDocWillPublishNotification, this, {});
        QVariantMap item = getPublishItemFormatFromDocument(document);
        // The account's default privacy for every item.
        if (account.getAccountInfo().contains(kAccountPrivacy))
            item.insert(kAccountPrivacy, account.getPropertyforkey(kAccountPrivacy));
        if (account.siteId() == kFlickrSiteId)
            for (const char *key : {"VisibleToFriends", "VisibleToFamily"})
                item.insert(QString::fromLatin1(key),
                            account.getPropertyforkey(QString::fromLatin1(key)).toInt());
        items.append(item);
    }
    return items;
}

void RKPublishController::quickPublishToAccount(const std::shared_ptr<RKAccount> &account,
                                                const QList<QVariantMap> &items, int locationIndex)
{
    const QVariantList destinations = account->getCategories();
    // An index outside the list, such as -1 or 3 with three containers, gives empty details and so
    // no chosen destination.
    QVariantMap details = locationIndex >= 0 && locationIndex < destinations.size()
                              ? destinations.at(locationIndex).toMap()
                              : QVariantMap();
    const QString site = account->siteId();
    if (site != kFTPSiteId && site != kSFTPSiteId && site != kYouTubeSiteId)
        details.insert(kAlbumFetchType, 1);
    mActiveAccount = account;
    mPublishDetailsDictionary = details;
    mSelectedItemList = items;
    // The sheet's controller has to go: publishSelectedItems() prefers its values and would
    // overwrite the account, details and items set just above.
    closeCustomPublishWindow();
    mActiveShareUIController.reset();
    handlePublishWithTOSForSite(site);
}

void RKPublishController::handlePublishWithTOSForSite(const QString &site)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    // The setting is one for all sites: once suppressed for one service, the terms are not shown
    // for another either.
    if (!RKPublishUtility::isTOSRequiredForSite(site) || defaults.integerForKey(kDoNotShowTOSSheet) != 0) {
        publishSelectedItems();
        return;
    }
    QWidget *window = mMainUIController ? mMainUIController->publishWindow() : nullptr;
    RKQuestion terms;
    terms.icon = RKQuestion::Icon::Information;
    terms.windowTitle = platform::localized(QStringLiteral("TOS_TITLE"));
    terms.title = platform::localized(site == kFlickrSiteId ? QStringLiteral("FLICKR_TOS")
                                                            : QStringLiteral("YOUTUBE_TOS"));
    terms.buttons.push_back({platform::localized(QStringLiteral("TOS_AGREE")), RKQuestion::Role::Accept});
    // After a service's sheet, Back returns to it.
    const bool canGoBack = mActiveShareUIController != nullptr;
    if (canGoBack)
        terms.buttons.push_back({platform::localized(QStringLiteral("TOS_BACK")), RKQuestion::Role::Reset});
    terms.buttons.push_back({platform::localized(QStringLiteral("Cancel")), RKQuestion::Role::Reject});
    terms.suppression = platform::localized(QStringLiteral("TOS_DO_NOT_SHOW"));
    terms.window = window;
    // Button numbers follow the order they were added: with Back they are 0 agree, 1 back, 2
    // cancel, without it 1 is cancel. That is why 1 counts as Back only together with canGoBack.
    RKErrorPresenter::sharedPresenter()->ask(terms, [this, canGoBack](const RKAnswer &answer) {
        if (canGoBack && answer.button == 1 && mCustomPublishWindow) {
            mCustomPublishWindow->open();
            return;
        }
        if (answer.button != 0)
            return;
        platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
        // The choice not to be asked again is stored only along with an agreement; going back or
        // cancelling leaves the setting as it was.
        defaults.setObject(answer.suppressed ? 1 : 0, kDoNotShowTOSSheet);
        defaults.synchronize();
        publishSelectedItems();
    });
}

void RKPublishController::publishSelectedItems()
{
    // An open service sheet holds the latest choices, so they replace what is stored. Without a
    // sheet the values from quickPublishToAccount() stand.
    if (mActiveShareUIController) {
        mPublishDetailsDictionary = mActiveShareUIController->getAlbumDetails();
        mActiveAccount = mActiveShareUIController->activeAccount();
        mSelectedItemList = mActiveShareUIController->getPublishImageList();
    }
    // Leaves before any status is set, so there is nothing to undo.
    if (!mActiveAccount)
        return;
    RKAppStatus::appStatus()->setAppStatus(kPublishingStatus);
    if (mMainUIController)
        mMainUIController->setPublishing(true);
    // Must be set before the probe: for a site without an address performProcedure() runs inside
    // probeSite() and reads this flag to decide what to do.
    mIsPublishing = true;
    // A service's web address is probed through the proxy first; a plug-in's own site or a file transfer
    // has none, and the transfer reports its own errors.
    probeSite(mActiveAccount->siteId());
}

void RKPublishController::probeSite(const QString &site)
{
    const QString address = RKProxyClient::urlToBeTestedForSite(site);
    if (address.isEmpty()) {
        performProcedure();
        return;
    }
    // Replacing the pointer destroys an earlier probe, whose destructor aborts its load without
    // calling back.
    mProxyClient = std::make_unique<RKProxyClient>(this);
    mProxyClient->newURL(address);
}

void RKPublishController::dropProbe()
{
    if (!mProxyClient)
        return;
    // The delegate is cleared first, so that nothing the probe still does before its deferred
    // deletion reaches this controller.
    mProxyClient->setDelegate(nullptr);
    mProxyClient.release()->deleteLater();
}

void RKPublishController::performProcedure()
{
    mIsFetchingCategory = false;
    // This is called from within the probe's own end(), so the probe may not be deleted on the
    // spot; release() hands it over to the event loop.
    if (mProxyClient)
        mProxyClient.release()->deleteLater();
    // An upload takes precedence over an open sheet: when both exist, the probe was made for the
    // upload.
    if (mIsPublishing) {
        continuePublish();
        return;
    }
    // The probe of a sheet that opens: its service fetches its destinations.
    if (mActiveShareUIController && mCustomPublishWindow) {
        if (!mCustomPublishWindow->isVisible())
            mCustomPublishWindow->open();
        mActiveShareUIController->fetchAlbum();
    }
}

void RKPublishController::cancelProcedure()
{
    mIsFetchingCategory = false;
    if (mProxyClient)
        mProxyClient.release()->deleteLater();
    // With neither an upload nor a sheet there is nobody to tell, and the failure passes silently.
    if (!mIsPublishing && !mActiveShareUIController)
        return;
    // The publishing state is reset before the message appears, so the application no longer
    // counts as busy while it is on screen.
    if (mIsPublishing)
        endPublish();
    const platform::Error error = platform::Error::withDescription(
        kNetworkConnectionError, kNetworkConnectionErrorCode, kNetworkConnectionError);
    QString message, title;
    RKErrorUtility::setErrorMessage(message, title, error,
                                    mActiveAccount ? mActiveAccount->siteId() : QString(), 5);
    displayErrorMessage(message, title);
}

void RKPublishController::continuePublish()
{
    platform::Error error;
    const QString base = platform::privateTemporaryFolder(QStringLiteral("RavikPublish"), &error);
    // The six X's are replaced by random characters, which gives each publish a folder of its own
    // under the shared base.
    QTemporaryDir folder(base + QStringLiteral("/publish-XXXXXX"));
    if (base.isEmpty() || !folder.isValid()) {
        endPublish();
        displayErrorMessage(platform::localized(QStringLiteral("PUBLISH_EXPORT_FOLDER_MSG")),
                            platform::localized(QStringLiteral("PUBLISH_EXPORT_FOLDER_TITLE")));
        return;
    }
    // The files must outlive this function, as the worker writes them and the upload reads them
    // later. From here on removeExportFolder() is responsible for deleting them.
    folder.setAutoRemove(false);
    mExportFolder = folder.path();
    struct Work {
        QVariantMap item;
        std::shared_ptr<RKDocument> document;
    };
    // Documents are looked up before the worker starts, so it never calls the organizer, and the
    // shared pointers keep them alive during the export. A key that finds nothing gives a null
    // document, which the worker lists as a failure.
    QList<Work> work;
    for (const QVariantMap &item : mSelectedItemList)
        work.append({item, RKOrganizerHandler::sharedOrganizerHandler()->documentForKey(
                               item.value(kPublishDocument).toString())});
    const qint64 format = mActiveAccount->getPropertyforkey(kDefaultImageFormat).toLongLong();
    const QString extension = RKPreferenceUtility::getFileExtensionForType(format);
    const QString type = RKPreferenceUtility::getFileFormatForType(format);
    const QString exportFolder = mExportFolder;
    // Marks this run. If it gets 4 and cancelUpload() raises the counter to 5 during the export,
    // the result tagged 4 no longer matches and is dropped.
    const int generation = ++mPublishGeneration;
    // The worker gets copies of all it reads, so changes to the members during the export do not
    // affect it. It uses the controller itself only in the call posted back to the main thread.
    QThreadPool::globalInstance()->start([this, work, extension, type, exportFolder, generation] {
        QList<QVariantMap> exported;
        QVariantList failures;
        for (const Work &entry : work) {
            QVariantMap item = entry.item;
            // One bad item does not stop the rest: it becomes a row with its key, title and error,
            // and the loop goes on to the next.
            const auto failed = [&] {
                QVariantMap row{
                    {kErrorDetails, QVariant::fromValue(platform::Error::withDescription(
                                        QStringLiteral("RKPublishController"), -1, kImageNotFoundError))},
                    {kPublishDocument, item.value(kPublishDocument)}};
                row.insert(kFailedDocTitle, RKPublishUtility::failedTitleOfItem(item));
                failures.append(row);
            };
            if (!entry.document) {
                failed();
                continue;
            }
            // A movie is not written to the export folder here: the file its own export path names
            // is what goes up, provided it exists.
            if (auto *movie = dynamic_cast<RKMovieDocument *>(entry.document.get())) {
                const QString path = movie->movieExportPath();
                if (!QFileInfo(path).isFile()) {
                    failed();
                    continue;
                }
                item.insert(kMovieDuration, qint64(movie->duration()));
                item.insert(kPublishImageUrl, path);
                exported.append(item);
                continue;
            }
            auto *image = dynamic_cast<RKImageDocument *>(entry.document.get());
            const QString path =
                image ? platform::createUniqueFile(exportFolder, entry.document->documentName(), extension)
                      : QString();
            // A document that is neither movie nor image has an empty path, and since that is
            // tested first, the null image pointer is never used. An export that claims success
            // but leaves an empty file also counts as failed.
            if (path.isEmpty() || !image->exportImageToURL(QUrl::fromLocalFile(path), type) ||
                QFileInfo(path).size() == 0) {
                // The unique file may already exist when the export fails, so it is taken away
                // again.
                if (!path.isEmpty())
                    QFile::remove(path);
                failed();
                continue;
            }
            item.insert(kPublishImageUrl, path);
            exported.append(item);
        }
        // The generation is compared on the main thread, when the call runs and not when it is
        // queued, so a cancel made in between still counts.
        platform::onMainThread([this, exported, failures, generation] {
            if (generation == mPublishGeneration)
                handlePublish(exported, failures);
        });
    });
}

void RKPublishController::handlePublish(const QList<QVariantMap> &items, const QVariantList &exportFailures)
{
    if (mShouldCancelUpload || !mActiveAccount)
        return;
    // Kept until the upload ends, so that export and upload failures appear together in one sheet.
    mExportFailures = exportFailures;
    // When no item could be exported the account is never called; the error sheet shows the
    // reasons and ends the publish.
    if (items.isEmpty()) {
        showItemErrors({});
        return;
    }
    // From here on the list holds only what is really sent. With three items chosen and one failed
    // export it has two, and later steps do not mark the third as shared.
    mSelectedItemList = items;
    qCInfo(lcPublish).noquote() << "uploading" << items.size() << "items to" << mActiveAccount->siteId();
    mActiveAccount->publishItems(items, mPublishDetailsDictionary, this);
}

// Leaves the account and the item list in place, since error handling may still need them. The
// signal comes last, so listeners find the status reset and the export folder already cleared.
void RKPublishController::endPublish()
{
    RKAppStatus::appStatus()->resetAppStatus(kPublishingStatus);
    if (mMainUIController)
        mMainUIController->setPublishing(false);
    mIsPublishing = false;
    removeExportFolder();
    qCInfo(lcPublish) << "publish ended";
    emit publishEnded();
}

void RKPublishController::removeExportFolder()
{
    if (mExportFolder.isEmpty())
        return;
    // rmdir() removes only an empty directory, so the contents go first. Clearing the path makes a
    // second call do nothing, which matters because quitting can call this again after
    // endPublish().
    platform::clearFolder(mExportFolder);
    QDir().rmdir(mExportFolder);
    mExportFolder.clear();
}

void RKPublishController::updateSharedDocument(const QVariantMap &result)
{
    if (!mActiveAccount)
        return;
    const QString site = mActiveAccount->siteId();
    const int code = shareCodeForSite(site);
    // Without the kURLCanbeCopied entry every address is recorded; with it, only those of the
    // documents it lists. If a and b both have an address and only a is listed, both are marked as
    // shared but only a keeps its address.
    const bool limited = result.contains(kURLCanbeCopied);
    const QVariantMap copyable = result.value(kURLCanbeCopied).toMap();
    for (const QVariantMap &item : mSelectedItemList) {
        const QString key = item.value(kPublishDocument).toString();
        const std::shared_ptr<RKDocument> document =
            RKOrganizerHandler::sharedOrganizerHandler()->documentForKey(key);
        // The document may have left the library during the upload; there is then nothing to
        // record on.
        if (!document)
            continue;
        if (code != 0)
            document->documentInfo().addToDocumentSharedBy(code, key);
        const QString address = result.value(key).toString();
        if (!address.isEmpty() && (!limited || copyable.contains(key)))
            document->documentInfo().addUploadURL(address, site, key);
    }
}

void RKPublishController::didEndWithInfo(const QVariantMap &info, RKAccount *sender)
{
    // Ignores callbacks that come after a cancel or from an account that is no longer the active
    // one. The other account callbacks begin with the same test.
    if (mShouldCancelUpload || !mActiveAccount || sender != mActiveAccount.get())
        return;
    const bool copy = mActiveAccount->getPropertyforkey(kCopyURLToClipBoard).toInt() == 1;
    if (copy)
        RKPublishUtility::addURLsToClipboard(info, mActiveAccount.get(), mSelectedItemList);
    const bool allCopyable = info.value(kURLCanbeCopied).toMap().size() == mSelectedItemList.size();
    platform::UserNotifications::post(
        QStringLiteral("Ravik"), platform::localized(QStringLiteral("Publish_Notification_Title")),
        platform::localized(copy && !allCopyable ? QStringLiteral("Publish_SucessfulWithCopy")
                                                 : QStringLiteral("Publish_Sucessful")));
    updateSharedDocument(info);
    if (mActiveAccount->getPropertyforkey(kOpenURLAfterPublishing).toInt() == 1) {
        QString address;
        // A single item opens its own page. Several open the album's page if the service named
        // one, and otherwise the page of the last item sent.
        if (mSelectedItemList.size() == 1)
            address = info.value(mSelectedItemList.first().value(kPublishDocument).toString()).toString();
        else if (info.contains(kAlbunURL))
            address = info.value(kAlbunURL).toString();
        else if (!mSelectedItemList.isEmpty())
            address = info.value(mSelectedItemList.last().value(kPublishDocument).toString()).toString();
        // The address comes from the service: only a web page is opened.
        const QUrl url(address);
        if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            QDesktopServices::openUrl(url);
    }
    // Either branch ends the publish exactly once, as showItemErrors() calls endPublish() itself.
    if (!mExportFailures.isEmpty())
        showItemErrors({});
    else
        endPublish();
}

// Handles an error of the upload as a whole: no document is marked as shared, and one message is
// shown instead of a list of rows.
void RKPublishController::didErrorOccured(const platform::Error &error, RKAccount *sender)
{
    if (mShouldCancelUpload || !mActiveAccount || sender != mActiveAccount.get())
        return;
    endPublish();
    QString message, title;
    RKErrorUtility::setErrorMessage(message, title, error, mActiveAccount->siteId(), 5);
    displayErrorMessage(message, title);
}

void RKPublishController::didErrorOccuredWhileUpload(const QVariantList &errorDetails,
                                                     const QVariantMap &succeeded, RKAccount *sender)
{
    if (mShouldCancelUpload || !mActiveAccount || sender != mActiveAccount.get())
        return;
    // What reached the service is recorded before the failures are shown, so it is not sent again.
    QList<QVariantMap> uploaded;
    for (const QVariantMap &item : mSelectedItemList)
        if (succeeded.contains(item.value(kPublishDocument).toString()))
            uploaded.append(item);
    const QList<QVariantMap> all = mSelectedItemList;
    // updateSharedDocument() walks mSelectedItemList, so the list is narrowed for that call and
    // then restored. With a, b and c sent and a and c in succeeded, b is not marked as shared.
    mSelectedItemList = uploaded;
    updateSharedDocument(succeeded);
    mSelectedItemList = all;
    showItemErrors(errorDetails);
}

void RKPublishController::showItemErrors(QVariantList rows)
{
    // The upload's rows come first and the export's after them; the stored ones are then cleared
    // so that they are not shown twice.
    rows.append(mExportFailures);
    mExportFailures.clear();
    // Read before endPublish(), because a listener to its signal could change the active account.
    const QString site = mActiveAccount ? mActiveAccount->siteId() : QString();
    endPublish();
    mPublishErrorDisplayController = std::make_unique<RKUploadErrorDisplayController>();
    mPublishErrorDisplayController->setErrorDetailsArray(rows);
    mPublishErrorDisplayController->initializeErrorDisplayWindowForSite(site);
    for (int row = 0; row < rows.size(); ++row)
        qCInfo(lcPublish).noquote() << "publish problem:"
                                    << mPublishErrorDisplayController->descriptionOfRow(row);
    mPublishErrorDisplayController->displayErrorDisplaySheetForWindow(
        mMainUIController ? mMainUIController->publishWindow() : nullptr);
}

void RKPublishController::displayErrorMessage(const QString &message, const QString &title)
{
    // The service's sheet is closed first, so the message does not have to compete with it.
    closeCustomPublishWindow();
    platform::presentError(title, message);
}

QWidget *RKPublishController::getAppWindow()
{
    // A service's sheet makes way for the sign-in sheet its account shows there; the probe's end shows
    // it again.
    closeCustomPublishWindow();
    return mMainUIController ? mMainUIController->publishWindow() : nullptr;
}

void RKPublishController::putConfirmationSheetBeforeQuitting(std::function<void()> quit)
{
    // A second attempt to quit brings the open question forward instead of stacking another on
    // top.
    if (mQuitQuestion) {
        mQuitQuestion->raise();
        mQuitQuestion->activateWindow();
        return;
    }
    QWidget *window = mMainUIController ? mMainUIController->publishWindow() : nullptr;
    const QString site = mActiveAccount ? mActiveAccount->siteId() : QString();
    RKQuestion question;
    question.icon = RKQuestion::Icon::Question;
    question.windowTitle = platform::localized(QStringLiteral("UploadInProgress_message_title"));
    question.title = question.windowTitle;
    question.message = platform::localized(QStringLiteral("Upload in progress message"))
                           .arg(RKPublishUtility::documentTypeSupprotedForSite(site),
                                RKPublishUtility::siteNameForSite(site));
    question.buttons = {{platform::localized(QStringLiteral("Quit")), RKQuestion::Role::Accept},
                        {platform::localized(QStringLiteral("Cancel")), RKQuestion::Role::Reject}};
    // Keeping the upload is what a stray Return or Escape does.
    question.defaultButton = 1;
    question.escapeButton = 1;
    question.window = window;
    // The call does not wait for the answer: quit is kept in the callback and runs only after
    // button 0, once the upload has been stopped.
    mQuitQuestion = RKErrorPresenter::sharedPresenter()->ask(question, [this, quit](const RKAnswer &answer) {
        if (answer.button != 0) {
            qCInfo(lcPublish) << "quit held back: the upload goes on";
            return;
        }
        qCInfo(lcPublish) << "quit while publishing: the upload is stopped";
        cancelPublishBeforeQuitting();
        if (quit)
            quit();
    });
    qCInfo(lcPublish) << "asking whether to quit while publishing";
}

void RKPublishController::cancelPublishBeforeQuitting()
{
    // Holds a reference of its own, so the account stays alive for the wait below whatever the
    // cancel does to the member.
    const std::shared_ptr<RKAccount> account = mActiveAccount;
    if (isPublishing() || mIsPublishing)
        cancelUpload();
    // The wait comes before the folder is removed, since a transfer that is still stopping may be
    // reading the exported files.
    if (account)
        account->waitForCancelledUpload();
    removeExportFolder();
}

void RKPublishController::cancelUpload()
{
    if (!mActiveAccount)
        return;
    // The flag is set before the account is told, so a callback it makes while cancelling is
    // already ignored. The raised generation does the same for an export still running, and
    // dropProbe() for a pending probe.
    mShouldCancelUpload = true;
    ++mPublishGeneration;
    dropProbe();
    mActiveAccount->cancelUpload();
    // Checks the status bit again, so the end is not announced when no publish is marked as
    // running.
    if (isPublishing())
        endPublish();
}
