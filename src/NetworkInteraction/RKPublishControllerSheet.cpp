/*
 * Runs the site's own publish sheet, from building its window to handing its answers to the
 * publish. loadPublishUIforAccount puts the site's view, a check box and the buttons into a
 * dialog, then starts the probe of the site. publish() takes the account and destination details
 * out of the sheet and goes on to the terms step, while cancel() drops the probe. Both close the
 * window through closeCustomPublishWindow, which hides it without signals, so that a publish is
 * not taken for a cancel.
 */
#include "NetworkInteraction/RKPublishController.h"

#include "NetworkInteraction/RKAccount.h"
#include "NetworkInteraction/RKPublishHost.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/RKErrorHandler.h"
#include "UI/RKErrorPresenter.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kPublishPropertyChangedNotification = QStringLiteral("PublishPropertyChangedNotification");
const QString kAlbumName = QStringLiteral("AlbumName");

// The sheet's box: its text and the account setting it edits.
std::pair<QString, QString> openAfterPublishingBox(const QString &site)
{
    if (site == kFlickrSiteId)
        return {QStringLiteral("AFTER_PUBLISHING_PHOTOS"), kOpenURLAfterPublishing};
    if (site == kTumblrSiteId)
        return {QStringLiteral("AFTER_PUBLISHING_VIDEOS/PHOTOS"), kOpenURLAfterPublishing};
    // These three sites keep the choice under a different key. Loading and saving both ask this
    // function, so the box writes the setting it was read from.
    if (site == kEverNoteSiteid || site == kDropboxSiteID || site == kGoogleDriveSiteId)
        return {QStringLiteral("Copy URL to clipboard"), kCopyURLToClipBoard};
    return {QStringLiteral("AFTER_PUBLISHING_VIDEOS"), kOpenURLAfterPublishing};
}

} // namespace

void RKPublishController::loadPublishUIforAccount(const std::shared_ptr<RKAccount> &account,
                                                  const QList<QVariantMap> &items)
{
    std::unique_ptr<RKCommonPublishUIController> sheet =
        RKCommonPublishUIController::sheetForSite(account->siteId());
    if (!sheet) {
        quickPublishToAccount(account, items, 0);
        return;
    }
    // The sheet of the last publish goes with its window.
    closeCustomPublishWindow();
    // The old window goes later, from the event loop. By then the guarded pointers refer to the
    // new window and its widgets, so its deletion does not clear them.
    mActiveShareUIController.reset();
    if (mCustomPublishWindow)
        mCustomPublishWindow->deleteLater();

    mActiveAccount = account;
    mSelectedItemList = items;
    sheet->setPublishItems(items);
    sheet->setDelegate(this);
    QWidget *window = mMainUIController ? mMainUIController->publishWindow() : nullptr;
    auto *sheetWindow = new QDialog(window);
    sheetWindow->setObjectName(QStringLiteral("CustomPublishWindow"));
    sheetWindow->setWindowTitle(RKPublishUtility::siteNameForSite(account->siteId()));
    // Window modality needs a parent to block; without a main window the sheet blocks the whole
    // application.
    sheetWindow->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    auto *column = new QVBoxLayout(sheetWindow);

    const auto [boxTitle, boxKey] = openAfterPublishingBox(account->siteId());
    mOpenURLInBrowser = new QCheckBox(platform::localized(boxTitle), sheetWindow);
    // Ticked only for a stored 1, the value openURLInBrowserAction writes for on.
    mOpenURLInBrowser->setChecked(account->getPropertyforkey(boxKey).toInt() == 1);
    // clicked and not toggled: it is sent for the user's click but not for setChecked, so neither
    // loading the setting nor taking a tick back writes to the account.
    connect(mOpenURLInBrowser, &QCheckBox::clicked, this, [this](bool on) { openURLInBrowserAction(on); });
    column->addWidget(mOpenURLInBrowser);

    auto *buttons = new QDialogButtonBox(sheetWindow);
    buttons->addButton(platform::localized(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    mPublishButton = buttons->addButton(platform::localized(QStringLiteral("PUBLISH_SHEET_PUBLISH")),
                                        QDialogButtonBox::AcceptRole);
    mPublishButton->setDefault(true);
    column->addWidget(buttons);
    // Loaded once its Publish button is there: a sheet that finds nothing to publish to turns it off.
    mPublishButton->setEnabled(true);
    // Put in at position 0 with stretch 1, so the view stands above the box and the buttons and
    // takes the spare height.
    column->insertWidget(0, sheet->getViewLoadedWithAccount(account), 1);
    // Publish checks the destination before the sheet ends; Cancel and Escape end it.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { publish(); });
    // Cancel and Escape both end in QDialog::reject, so this one connection serves them both.
    connect(sheetWindow, &QDialog::rejected, this, [this] { cancel(); });
    connect(buttons, &QDialogButtonBox::rejected, sheetWindow, &QDialog::reject);

    mCustomPublishWindow = sheetWindow;
    mActiveShareUIController = std::move(sheet);
    // open() returns at once, unlike exec(), so the probe below starts while the sheet is on
    // screen. The sheet is reached through the member from here on, as the local pointer was
    // emptied by the move.
    sheetWindow->open();
    mActiveShareUIController->updateCustomPublishUI();

    // The service is probed before the sheet asks it for its destinations.
    mIsPublishing = false;
    // While this is set validateMenuItem refuses every item, so no second publish can be chosen
    // from the menu behind the sheet. cancel() clears it.
    mIsFetchingCategory = true;
    probeSite(account->siteId());
}

// A closed window is only hidden and stays until the next sheet replaces it, so a pointer that is
// not null does not mean a sheet is showing.
QDialog *RKPublishController::customPublishWindow() const
{
    return mCustomPublishWindow;
}

void RKPublishController::openURLInBrowserAction(bool on)
{
    RKCommonPublishUIController *sheet = mActiveShareUIController.get();
    const std::shared_ptr<RKAccount> account = sheet ? sheet->activeAccount() : nullptr;
    if (!account || !mOpenURLInBrowser)
        return;
    const QString site = account->siteId();
    // Only turning the box on asks first; turning it off is saved straight away.
    if (on && site == kEverNoteSiteid) {
        RKQuestion ask;
        ask.icon = RKQuestion::Icon::Question;
        ask.windowTitle = RKPublishUtility::siteNameForSite(site);
        ask.title = platform::localized(QStringLiteral("copyURLAlert"));
        ask.buttons = {{platform::localized(QStringLiteral("copyURLAlertOk")), RKQuestion::Role::Accept},
                       {platform::localized(QStringLiteral("Cancel")), RKQuestion::Role::Reject}};
        ask.window = mCustomPublishWindow;
        // 0 is the place of the accepting button in the list above. Any other answer takes the
        // tick back and leaves the setting as it was.
        if (RKErrorPresenter::sharedPresenter()->askNow(ask).button != 0) {
            mOpenURLInBrowser->setChecked(false);
            return;
        }
    }
    account->updateProperty(openAfterPublishingBox(site).second, on ? 1 : 0);
    // Posted after the update, so an observer that reads the account finds the new value.
    platform::NotificationCenter::defaultCenter().post(kPublishPropertyChangedNotification, account.get());
}

void RKPublishController::publish()
{
    RKCommonPublishUIController *sheet = mActiveShareUIController.get();
    if (!sheet || !sheet->activeAccount())
        return;
    // Read while the sheet is still up, as its fields hold the answers. Details without an album
    // name entry pass the check below; an entry that is present but empty does not.
    const QVariantMap details = sheet->getAlbumDetails();
    // A destination to create needs its name: the sheet stays until it has one.
    if (details.contains(kAlbumName) && details.value(kAlbumName).toString().isEmpty()) {
        RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
            platform::localized(QStringLiteral("Invalid data error title")),
            platform::localized(QStringLiteral("Invalid data error message")),
            platform::localized(QStringLiteral("OK")), {}, {}, mCustomPublishWindow);
        return;
    }
    mActiveAccount = sheet->activeAccount();
    mPublishDetailsDictionary = details;
    closeCustomPublishWindow();
    handlePublishWithTOSForSite(mActiveAccount->siteId());
}

void RKPublishController::cancel()
{
    // Does nothing when called from the dialog's rejected signal, as the dialog is already hidden
    // by then.
    closeCustomPublishWindow();
    mIsFetchingCategory = false;
    dropProbe();
}

void RKPublishController::closeCustomPublishWindow()
{
    if (!mCustomPublishWindow || !mCustomPublishWindow->isVisible())
        return;
    // Hidden without its rejected signal: only the person's Cancel cancels.
    const QSignalBlocker quiet(mCustomPublishWindow.data());
    // The blocker also holds back accepted and finished, so nothing connected to the dialog hears
    // of this close.
    mCustomPublishWindow->done(QDialog::Accepted);
}

// Calls are not counted: a single preprocessingTerminated turns the button on again, however many
// starts came before it. The button pointer is null once its window is deleted.
void RKPublishController::preprocessingStarted()
{
    if (mPublishButton)
        mPublishButton->setEnabled(false);
}

void RKPublishController::preprocessingTerminated()
{
    if (mPublishButton)
        mPublishButton->setEnabled(true);
}
