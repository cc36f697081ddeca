/*
 * Runs the Flickr part of the publish sheet: picking an account, picking or naming an album, and
 * setting who may see each photo. Choosing an account disables the album list and asks the account
 * for its albums; the answer comes back through didEndWithInfo or didErrorOccured, which open the
 * controls again. The album names are read from the account itself, so a row in the album list is
 * also an index into getCategories(). Programmatic changes to the radio buttons send no idClicked
 * signal, so the methods that make them also update the dependent controls directly.
 */
#include "NetworkInteraction/RKFlickrPublishUIController.h"

#include "NetworkInteraction/RKFlickrAccount.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QRadioButton>

Q_LOGGING_CATEGORY(lcFlickrSheet, "ravik.publish.flickr")

void RKFlickrPublishUIController::registerSheet()
{
    // The initialiser of a local static runs once, so repeated calls register the sheet a single
    // time. The factory makes a new sheet whenever it is called.
    static const bool registered = [] {
        registerSheetForSite(kFlickrSiteId, [] { return std::make_unique<RKFlickrPublishUIController>(); });
        return true;
    }();
    (void)registered;
}

RKFlickrPublishUIController::RKFlickrPublishUIController()
{
    view()->setObjectName(QStringLiteral("CustomFlickrPublish"));
    auto *form = new QFormLayout;
    mFlickrAccountPopUp = new QComboBox(view());
    form->addRow(platform::localized(QStringLiteral("YOUTUBE_SHEET_ACCOUNT")), mFlickrAccountPopUp);
    mUploadToAlbum = new QButtonGroup(view());
    auto *existing =
        new QRadioButton(platform::localized(QStringLiteral("FLICKR_SHEET_EXISTING_ALBUM")), view());
    auto *created = new QRadioButton(platform::localized(QStringLiteral("FLICKR_SHEET_NEW_ALBUM")), view());
    // The button ids carry meaning: they are the tags given to selectNewOrExistingAlbum and match
    // the kAlbumFetchType values written by getAlbumDetails, 1 for existing and 0 for new.
    mUploadToAlbum->addButton(existing, 1);
    mUploadToAlbum->addButton(created, 0);
    mAlbumListPopUp = new QComboBox(view());
    mAlbumFetchingProgressIndicator = new QProgressBar(view());
    // A range of 0 to 0 makes Qt show a busy bar, since the length of the fetch is not known.
    mAlbumFetchingProgressIndicator->setRange(0, 0);
    mAlbumFetchingProgressIndicator->setMaximumWidth(80);
    auto *existingRow = new QHBoxLayout;
    existingRow->addWidget(existing);
    existingRow->addWidget(mAlbumListPopUp, 1);
    existingRow->addWidget(mAlbumFetchingProgressIndicator);
    form->addRow(existingRow);
    mCreateNewAlbumWithName = new QLineEdit(view());
    auto *createdRow = new QHBoxLayout;
    createdRow->addWidget(created);
    createdRow->addWidget(mCreateNewAlbumWithName, 1);
    form->addRow(createdRow);
    destinationLayout()->addLayout(form);

    addPrivacyChoice(platform::localized(QStringLiteral("FLICKR_PRIVACY_PRIVATE")), 0);
    addPrivacyChoice(platform::localized(QStringLiteral("FLICKR_PRIVACY_PUBLIC")), 1);
    mVisibleToFamily =
        new QCheckBox(platform::localized(QStringLiteral("FLICKR_PRIVACY_FAMILY")), privacyView());
    mVisibleToFriends =
        new QCheckBox(platform::localized(QStringLiteral("FLICKR_PRIVACY_FRIENDS")), privacyView());
    privacyView()->layout()->addWidget(mVisibleToFamily);
    privacyView()->layout()->addWidget(mVisibleToFriends);
    // Has to follow addPrivacyChoice, which supplies the button with id 1. A new sheet therefore
    // starts as public, with family and friends disabled by the call below.
    visibleTo()->button(1)->setChecked(true);
    updateAccountPrivacySettingsWithValue(1);

    existing->setChecked(true);
    QObject::connect(mUploadToAlbum, &QButtonGroup::idClicked, this,
                     [this](int tag) { selectNewOrExistingAlbum(tag); });
    QObject::connect(visibleTo(), &QButtonGroup::idClicked, this,
                     [this](int tag) { updateAccountPrivacySettingsWithValue(tag); });
    QObject::connect(mFlickrAccountPopUp, &QComboBox::activated, this,
                     [this](int index) { selectedFlickrAccount(index); });
}

RKFlickrPublishUIController::~RKFlickrPublishUIController()
{
    // fetchAlbum gives this sheet to the account as its delegate, so the active account is told to
    // drop the pointer before the sheet goes away.
    if (RKFlickrAccount *account = flickrAccount())
        account->forgetDelegate(this);
}

RKFlickrAccount *RKFlickrPublishUIController::flickrAccount() const
{
    // Null when there is no active account or it is of another kind, so callers test the result.
    // The pointer is borrowed from the active account.
    return dynamic_cast<RKFlickrAccount *>(activeAccount().get());
}

void RKFlickrPublishUIController::fillAlbums()
{
    QStringList names;
    if (RKFlickrAccount *account = flickrAccount())
        for (int index = 0; index < account->getCategories().size(); ++index)
            names.append(account->getCategoryNameAtIndex(index));
    // The names keep the order of getCategories(), which getAlbumDetails relies on when it turns
    // the chosen row back into an album.
    const bool some = fillChoice(mAlbumListPopUp, names, QStringLiteral("INVALID_MENU_ITEM"));
    // Without albums there is none to choose: only a new one can be made.
    mUploadToAlbum->button(1)->setEnabled(some);
    if (!some)
        mUploadToAlbum->button(0)->setChecked(true);
    // Needed because setChecked above sends no idClicked; without it the name field would stay
    // locked after the switch to a new album.
    selectNewOrExistingAlbum(mUploadToAlbum->checkedId());
}

void RKFlickrPublishUIController::loadAccountDetails()
{
    loadAccountChoice(mFlickrAccountPopUp);
    fillAlbums();
    // Must come after fillAlbums, whose last step can enable the album list again. The albums
    // already stored are shown but stay disabled while fetching; the fetch itself is started by
    // fetchAlbum.
    validateAlbumFetchingState(false);
    if (delegate())
        delegate()->preprocessingStarted();
}

void RKFlickrPublishUIController::selectedFlickrAccount(int index)
{
    // Guards the lookup below: the row is used directly as an index into accounts().
    if (index < 0 || index >= accounts().size())
        return;
    setActiveAccount(accounts().at(index));
    validateAlbumFetchingState(false);
    if (delegate())
        delegate()->preprocessingStarted();
    fetchAlbum();
}

void RKFlickrPublishUIController::fetchAlbum()
{
    if (RKFlickrAccount *account = flickrAccount())
        account->fetchAlbumListWithDelegate(this);
}

void RKFlickrPublishUIController::validateAlbumFetchingState(bool finished)
{
    // The accounts stay locked during a fetch. The album list opens only if the fetch is over, the
    // existing album choice is checked and that choice is enabled, so with a new album chosen it
    // stays closed even after a successful fetch.
    mFlickrAccountPopUp->setEnabled(finished && !accounts().isEmpty());
    mAlbumListPopUp->setEnabled(finished && mUploadToAlbum->checkedId() == 1 &&
                                mUploadToAlbum->button(1)->isEnabled());
    mAlbumFetchingProgressIndicator->setVisible(!finished);
}

void RKFlickrPublishUIController::didEndWithInfo(const QVariantMap &, RKAccount *)
{
    // The map passed in is ignored, as the names are read from the account. Filling comes first
    // because it settles the radio buttons that validateAlbumFetchingState then reads.
    fillAlbums();
    validateAlbumFetchingState(true);
    qCInfo(lcFlickrSheet) << "sheet shows" << mAlbumListPopUp->count() << "albums";
    if (delegate())
        delegate()->preprocessingTerminated();
}

void RKFlickrPublishUIController::didErrorOccured(const platform::Error &error, RKAccount *)
{
    validateAlbumFetchingState(true);
    failedWithError(error, kFlickrSiteId);
}

void RKFlickrPublishUIController::selectNewOrExistingAlbum(int tag)
{
    // Any tag but 0 counts as existing, including the -1 that checkedId() gives when nothing is
    // checked.
    const bool existing = tag != 0;
    mCreateNewAlbumWithName->setEnabled(!existing);
    mCreateNewAlbumWithName->setReadOnly(existing);
    mAlbumListPopUp->setEnabled(existing && mUploadToAlbum->button(1)->isEnabled());
}

QVariantMap RKFlickrPublishUIController::getAlbumDetails()
{
    RKFlickrAccount *account = flickrAccount();
    const int index = mAlbumListPopUp->currentIndex();
    // The size check also covers an account without albums, where a row in the list would match no
    // entry of getCategories().
    if (mUploadToAlbum->checkedId() == 1 && account && index >= 0 &&
        index < account->getCategories().size()) {
        // Written into the account's own record, which is what goes on.
        QVariantList albums = account->getCategories();
        QVariantMap album = albums.at(index).toMap();
        album.insert(kAlbumFetchType, 1);
        albums[index] = album;
        // The list and the map are both copies, so the marked album has to be put back into the
        // list and the list back into the account.
        account->updateProperty(kAlbumList, albums);
        return album;
    }
    // Also the result when an existing album is chosen but its row matches none. The name goes out
    // as typed, even if empty.
    return {{kAlbumName, mCreateNewAlbumWithName->text()}, {kAlbumFetchType, 0}};
}

void RKFlickrPublishUIController::updateAccountPrivacySettingsWithValue(int value)
{
    // Family and friends only narrow a photo that is not public; their states are kept either way.
    mVisibleToFamily->setEnabled(value == 0);
    mVisibleToFriends->setEnabled(value == 0);
}

void RKFlickrPublishUIController::setNewPrivacySettings(const QSet<int> &rows)
{
    for (const int row : rows) {
        // A reference, so the inserts change the sheet's own item. Both flags are stored for a
        // public photo too, for which the upload sends 0 whatever they say.
        QVariantMap &item = itemAt(row);
        item.insert(kAccountPrivacy, visibleTo()->checkedId());
        item.insert(kVisibleToFriends, mVisibleToFriends->isChecked() ? 1 : 0);
        item.insert(kVisibleToFamily, mVisibleToFamily->isChecked() ? 1 : 0);
    }
}

void RKFlickrPublishUIController::showPrivacyOfItem(const QVariantMap &item)
{
    mVisibleToFamily->setChecked(item.value(kVisibleToFamily).toInt() == 1);
    mVisibleToFriends->setChecked(item.value(kVisibleToFriends).toInt() == 1);
    // An item without a stored choice counts as public, and missing flags above read as unchecked.
    // A value with no matching button leaves the earlier choice checked.
    const int privacy = item.value(kAccountPrivacy, 1).toInt();
    if (QAbstractButton *choice = visibleTo()->button(privacy))
        choice->setChecked(true);
    updateAccountPrivacySettingsWithValue(privacy);
}
