/*
 * Builds the quick-publish menu and turns a chosen entry into a publish. getQuickPublishMenu asks
 * fetchSubMenuForAccount for a submenu per listed account, whose entries carry a tag in their data
 * and the account id in a property. validateMenuItem reads both back when a submenu opens and
 * again in selectAccount, which then goes on to the site's sheet or the quick publish. The top
 * menu is filled for the state of that moment, so it has to be refilled after a publish starts or
 * ends.
 */
#include "NetworkInteraction/RKPublishController.h"

#include "Document/RKDocument.h"
#include "NetworkInteraction/RKAccount.h"
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKPublishHost.h"
#include "NetworkInteraction/RKPublishUtility.h"
#include "Platform/Foundation/Localization.h"

#include <QAction>
#include <QApplication>
#include <QLoggingCategory>
#include <QMenu>

Q_DECLARE_LOGGING_CATEGORY(lcPublish)

namespace {

// Holds the account's id and not the account, so accountOf looks it up afresh each time and its
// caller must expect null.
const char *const kAccountProperty = "publishAccount";

std::shared_ptr<RKAccount> accountOf(const QAction *item)
{
    return RKAccountsManager::sharedAccountsManager()->accountWithId(
        item->property(kAccountProperty).toString());
}

// An item without data reads as 0, which is also the tag of the first destination.
int tagOf(const QAction *item)
{
    return item->data().toInt();
}

} // namespace

// With a parent the menu belongs to it; without one the caller has to delete it.
QMenu *RKPublishController::fetchSubMenuForAccount(const std::shared_ptr<RKAccount> &account, bool,
                                                   QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const QVariantList destinations = account->getCategories();
    // The account is captured by reference, which holds because add runs only inside this
    // function. The connected slot keeps just the item.
    const auto add = [this, menu, &account](const QString &title, int tag, bool publishes) {
        QAction *item = menu->addAction(title);
        item->setData(tag);
        item->setProperty(kAccountProperty, account->getAccountId());
        if (publishes)
            connect(item, &QAction::triggered, this, [this, item] { selectAccount(item); });
        return item;
    };
    // The tag is the destination's index, which selectAccount hands on unchanged: the third
    // destination carries 2. The special tags inside this menu are negative, so they can't collide
    // with an index.
    for (int index = 0; index < destinations.size(); ++index)
        add(account->getCategoryNameAtIndex(index), index, true);
    if (destinations.isEmpty()) {
        if (RKPublishUtility::shouldRedirectToPreferencesOnZeroLocationForSite(account->siteId())) {
            QAction *item = add(platform::localized(QStringLiteral("ADD_DIRECTORY_PATH")), 0, false);
            connect(item, &QAction::triggered, this, [this, item] {
                if (mMainUIController)
                    mMainUIController->openPreferenceSharing(accountOf(item).get());
            });
        } else {
            add(platform::localized(QStringLiteral("INVALID_MENU_ITEM")), kNoDestinationTag, false)
                ->setEnabled(false);
        }
    }
    if (RKPublishUtility::isCustomPublishSupportedForSite(account->siteId())) {
        menu->addSeparator();
        add(platform::localized(QStringLiteral("CUSTOM_PUBLISHER_MENU_ITEM")), kCustomizeTag, true);
    }
    const QString accountId = account->getAccountId();
    // Checked at each opening, because the selection, an open dialog or a running publish may have
    // changed since the menu was built.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, accountId] {
        for (QAction *item : menu->actions())
            if (!item->isSeparator())
                item->setEnabled(validateMenuItem(item));
        qCInfo(lcPublish).noquote() << "destinations of account" << accountId << "shown";
    });
    return menu;
}

void RKPublishController::getQuickPublishMenu(QMenu *menu)
{
    // Deletion is put off to the event loop, so an action whose slot is still running is not
    // destroyed under it. The submenu is deleted by hand because taking its action out of the menu
    // does not delete it.
    for (QAction *item : menu->actions()) {
        menu->removeAction(item);
        if (item->menu())
            item->menu()->deleteLater();
        item->deleteLater();
    }
    if (isPublishing()) {
        QAction *cancel = menu->addAction(platform::localized(QStringLiteral("CANCEL_UPLOAD")));
        cancel->setData(kCancelUploadTag);
        connect(cancel, &QAction::triggered, this, [this] { cancelUpload(); });
        return;
    }
    const QList<std::shared_ptr<RKDocument>> selection =
        mMainUIController ? mMainUIController->selectedDocumentListInTheDocumentTray()
                          : QList<std::shared_ptr<RKDocument>>();
    qCInfo(lcPublish) << "quick-publish menu for" << selection.size() << "selected documents";
    int listed = 0;
    for (const auto &account : RKAccountsManager::sharedAccountsManager()->accountInformation()) {
        if (!account->isValidated())
            continue;
        const int media = RKPublishUtility::mediaTypeSupprotedForSite(account->siteId());
        // Media 2 takes either kind. With media 0, a selection of types 0 and 1 drops the account.
        // An empty selection leaves this true, so the accounts are still listed, but
        // validateMenuItem then turns their destinations off.
        bool takesAll = true;
        for (const auto &document : selection)
            takesAll = takesAll && (media == 2 || document->documentMediaType() == media);
        if (!takesAll)
            continue;
        const QString name = account->accountName().isEmpty()
                                 ? RKPublishUtility::defaultAccountNameForSite(account->siteId())
                                 : account->accountName();
        QMenu *submenu = fetchSubMenuForAccount(account, true, menu);
        submenu->setTitle(name);
        submenu->setIcon(RKPublishUtility::getIconForSite(account->siteId()));
        // The submenu's own action carries the account id as a number, while the entries inside it
        // carry tags.
        submenu->menuAction()->setData(account->getAccountId().toInt());
        menu->addMenu(submenu);
        ++listed;
    }
    // Only the accounts whose service takes every selected document (Flickr takes no movie).
    qCInfo(lcPublish) << "quick-publish menu lists" << listed << "accounts";
    if (listed == 0) {
        QAction *none = menu->addAction(platform::localized(QStringLiteral("NO_CONFIGURED_ACCOUNTS")));
        none->setData(kNoAccountTag);
        none->setEnabled(false);
    }
    menu->addSeparator();
    QAction *mail = menu->addAction(platform::localized(QStringLiteral("Mail")));
    connect(mail, &QAction::triggered, this, [this] {
        if (mMainUIController)
            mMainUIController->shareThroughMail();
    });
    menu->addSeparator();
    QAction *configure = menu->addAction(platform::localized(QStringLiteral("CONFIGURE_MENU_ITEM")));
    configure->setData(kConfigureTag);
    connect(configure, &QAction::triggered, this, [this] {
        if (mMainUIController)
            mMainUIController->openPreferenceSharing(nullptr);
    });
}

bool RKPublishController::validateMenuItem(const QAction *item) const
{
    // An open modal dialog or a sheet still fetching turns off everything, configure and cancel
    // included.
    if (QApplication::activeModalWidget() || mIsFetchingCategory)
        return false;
    const int tag = tagOf(item);
    // Has to come before the isPublishing() test, which would otherwise refuse the cancel item
    // just when it is needed.
    if (tag == kConfigureTag || tag == kCancelUploadTag)
        return true;
    if (tag == kNoDestinationTag || tag == kNoAccountTag)
        return false;
    if (isPublishing())
        return false;
    if (!mMainUIController)
        return false;
    const int layout = mMainUIController->currentWindowLayout();
    if (layout == 49 || layout == 50)
        return false;
    const std::shared_ptr<RKAccount> account = accountOf(item);
    if (!account)
        return false;
    const QList<std::shared_ptr<RKDocument>> selection =
        mMainUIController->selectedDocumentListInTheDocumentTray();
    const int media = RKPublishUtility::mediaTypeSupprotedForSite(account->siteId());
    // One fitting document is enough here, where getQuickPublishMenu asks for all of them. For
    // types 0 and 1 with media 0 this gives true, and getPublishListForAccount picks the items
    // later. An empty selection gives false.
    for (const auto &document : selection)
        if (media == 2 || document->documentMediaType() == media)
            return true;
    return false;
}

void RKPublishController::selectAccount(const QAction *item)
{
    // Checked again when chosen: a key or a stale menu may fire an item that no longer applies.
    if (!validateMenuItem(item))
        return;
    // Not null here for destination and customise items, as validateMenuItem has looked it up.
    // Configure and cancel items pass that test before the lookup, so they must not be connected
    // to this method.
    const std::shared_ptr<RKAccount> account = accountOf(item);
    // The account polls this flag through shouldCancelUpload(), so one left set by an earlier
    // cancel would stop the new publish.
    mShouldCancelUpload = false;
    const QList<QVariantMap> items = getPublishListForAccount(*account);
    if (items.isEmpty())
        return;
    const int tag = tagOf(item);
    if (tag == kCustomizeTag) {
        loadPublishUIforAccount(account, items);
        return;
    }
    quickPublishToAccount(account, items, tag);
}
