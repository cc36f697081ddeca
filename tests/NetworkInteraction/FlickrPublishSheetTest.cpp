/*
 * Drives the Flickr publish sheet through its widgets and checks the album details and the photo
 * list it hands back. The fixture makes an account with a given album list, gives the sheet its
 * photos and delegate, loads the account and then fetches the albums, in that order. The tests
 * then click, type or select rows and read the result from the sheet or the account. The photos
 * are plain property maps, so each one's privacy and visibility can be compared by key.
 */
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKFlickrAccount.h"
#include "NetworkInteraction/RKFlickrPublishUIController.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

namespace {

// Counts the start and end of preprocessing; the first test reads the end count to see that
// fetching the albums has finished.
struct Controller : RKPublishControllerDelegate {
    int started = 0;
    int terminated = 0;
    void preprocessingStarted() override { ++started; }
    void preprocessingTerminated() override { ++terminated; }
    void displayErrorMessage(const QString &, const QString &) override {}
};

class FlickrPublishSheetTest : public ::testing::Test {
protected:
    // An ASSERT in here only leaves this helper, so each test checks HasFatalFailure before it
    // touches the sheet.
    void open(const QVariantList &albums, const QList<QVariantMap> &items)
    {
        mAccount = std::dynamic_pointer_cast<RKFlickrAccount>(RKAccountsManager::makeAccount(
            {{kPublishSiteId, kFlickrSiteId}, {kAccountIdKey, QStringLiteral("71")}, {kAlbumList, albums}}));
        ASSERT_TRUE(mAccount);
        mSheet = RKCommonPublishUIController::sheetForSite(kFlickrSiteId);
        ASSERT_TRUE(mSheet);
        mSheet->setPublishItems(items);
        mSheet->setDelegate(&mController);
        mSheet->getViewLoadedWithAccount(mAccount);
        mSheet->fetchAlbum();
    }
    // The cast is unchecked and relies on the sheet having been made for kFlickrSiteId.
    RKFlickrPublishUIController &sheet() { return *static_cast<RKFlickrPublishUIController *>(mSheet.get()); }
    // Replaces the earlier selection with one whole row, so the sheet shows just that photo.
    void selectRow(int row)
    {
        sheet().photoListTableView()->selectionModel()->select(
            sheet().photoListTableView()->model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    std::shared_ptr<RKFlickrAccount> mAccount;
    std::unique_ptr<RKCommonPublishUIController> mSheet;
    Controller mController;
};

// The order matters: index 0 is Trips and index 1 is Work, both in the pop-up and in the account's
// categories.
const QVariantList kAlbums{QVariantMap{{kAlbumName, QStringLiteral("Trips")}},
                           QVariantMap{{kAlbumName, QStringLiteral("Work")}}};

} // namespace

TEST_F(FlickrPublishSheetTest, TheDestinationIsTheChosenAlbumOrANewOneByItsName)
{
    open(kAlbums, {{{kPublishImageTitle, QStringLiteral("one")}}});
    ASSERT_FALSE(HasFatalFailure());
    // The account's albums came at once: Publish is not held back.
    EXPECT_EQ(mController.terminated, 1);
    // Picking index 1 gives the name Work with fetch type 1, which marks an existing album; a new
    // album gives 0.
    sheet().albumPopUp()->setCurrentIndex(1);
    QVariantMap details = sheet().getAlbumDetails();
    EXPECT_EQ(details.value(kAlbumName).toString(), QStringLiteral("Work"));
    EXPECT_EQ(details.value(kAlbumFetchType).toInt(), 1);
    // The type is also written into the account's own category entry, not only into the returned
    // details.
    EXPECT_EQ(mAccount->getCategories().at(1).toMap().value(kAlbumFetchType).toInt(), 1);

    // A new album without a name: the controller refuses it by its empty name.
    sheet().uploadToAlbum()->button(0)->click();
    EXPECT_TRUE(sheet().newAlbumField()->isEnabled());
    EXPECT_FALSE(sheet().albumPopUp()->isEnabled());
    details = sheet().getAlbumDetails();
    EXPECT_EQ(details.value(kAlbumName).toString(), QString());
    EXPECT_EQ(details.value(kAlbumFetchType).toInt(), 0);
    // The name is read from the field on each call, so text typed after the choice is picked up
    // without another click.
    sheet().newAlbumField()->setText(QStringLiteral("Holiday"));
    EXPECT_EQ(sheet().getAlbumDetails().value(kAlbumName).toString(), QStringLiteral("Holiday"));
}

TEST_F(FlickrPublishSheetTest, WithoutAlbumsOnlyANewOneCanBeChosen)
{
    open({}, {{{kPublishImageTitle, QStringLiteral("one")}}});
    ASSERT_FALSE(HasFatalFailure());
    // Button 1 stands for an existing album. With an empty list it is disabled and button 0 is
    // already checked, so the test types a name without choosing first.
    EXPECT_FALSE(sheet().uploadToAlbum()->button(1)->isEnabled());
    EXPECT_EQ(sheet().uploadToAlbum()->checkedId(), 0);
    sheet().newAlbumField()->setText(QStringLiteral("First"));
    const QVariantMap details = sheet().getAlbumDetails();
    EXPECT_EQ(details.value(kAlbumName).toString(), QStringLiteral("First"));
    EXPECT_EQ(details.value(kAlbumFetchType).toInt(), 0);
}

TEST_F(FlickrPublishSheetTest, APublicPhotoKeepsItsFamilyAndFriendsStatesAndEachPhotoShowsItsOwn)
{
    // The two photos differ in all three values: the first is 0, 1, 0 for privacy, family and
    // friends, the second 1, 0, 1. A state carried over from one to the other would show.
    open(kAlbums, {{{kPublishImageTitle, QStringLiteral("one")},
                    {kAccountPrivacy, 0},
                    {kVisibleToFamily, 1},
                    {kVisibleToFriends, 0}},
                   {{kPublishImageTitle, QStringLiteral("two")},
                    {kAccountPrivacy, 1},
                    {kVisibleToFamily, 0},
                    {kVisibleToFriends, 1}}});
    ASSERT_FALSE(HasFatalFailure());
    // No row has been selected by the test yet, and the sheet shows the first photo.
    sheet().updateCustomPublishUI();
    EXPECT_EQ(sheet().visibleTo()->checkedId(), 0);
    EXPECT_TRUE(sheet().visibleToFamily()->isChecked());
    EXPECT_TRUE(sheet().visibleToFamily()->isEnabled());
    selectRow(1);
    EXPECT_EQ(sheet().visibleTo()->checkedId(), 1);
    EXPECT_TRUE(sheet().visibleToFriends()->isChecked());
    // The second photo is public, so its friends box stays ticked but cannot be changed.
    EXPECT_FALSE(sheet().visibleToFriends()->isEnabled());
    // The first photo made public: its boxes are off but their states go with it.
    selectRow(0);
    sheet().visibleTo()->button(1)->click();
    EXPECT_FALSE(sheet().visibleToFamily()->isEnabled());
    EXPECT_TRUE(sheet().visibleToFamily()->isChecked());
    // The first photo goes from 0, 1, 0 to 1, 1, 0: only its privacy changes. The second keeps its
    // friends value of 1, so the click reached the selected row alone.
    const QList<QVariantMap> items = sheet().getPublishImageList();
    EXPECT_EQ(items.at(0).value(kAccountPrivacy).toInt(), 1);
    EXPECT_EQ(items.at(0).value(kVisibleToFamily).toInt(), 1);
    EXPECT_EQ(items.at(0).value(kVisibleToFriends).toInt(), 0);
    EXPECT_EQ(items.at(1).value(kVisibleToFriends).toInt(), 1);
}
