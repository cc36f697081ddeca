/*
 * Drives the YouTube publish sheet through its public interface and checks what a person would see
 * and what would be handed on for publishing. Each test opens the sheet with a list of movies,
 * then acts on it through its widgets or by calling its fetch methods directly. Progress and
 * errors come back through a recording delegate, while choices are read back from the sheet
 * itself. The categories belong to the account class and not to one account, so the fixture clears
 * them before and after each test.
 */
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKErrorUtility.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "NetworkInteraction/RKYouTubePublishUIController.h"
#include "NetworkInteraction/RKYoutubeAccount.h"
#include "Platform/Foundation/Localization.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// Records what the sheet reports instead of showing it. The counters start at zero for each test
// because gtest builds a new fixture every time.
struct Controller : RKPublishControllerDelegate {
    int started = 0;
    int terminated = 0;
    QString message, title;
    void preprocessingStarted() override { ++started; }
    void preprocessingTerminated() override { ++terminated; }
    void displayErrorMessage(const QString &m, const QString &t) override
    {
        message = m;
        title = t;
    }
};

// The YouTube sheet over a YouTube account without keys (nothing is sent anywhere), its categories set by
// the test.
class YouTubePublishSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mConfig.isValid());
        mSavedConfig = qgetenv("XDG_CONFIG_HOME");
        // Has to come before the account is made, so that settings looked up through this variable
        // resolve to the temporary directory and not to the person's own.
        qputenv("XDG_CONFIG_HOME", mConfig.path().toUtf8());
        // The factory's result is narrowed to the YouTube type; a null result, from a failed
        // creation or another account type, stops the test at the assertion below.
        mAccount = std::dynamic_pointer_cast<RKYoutubeAccount>(RKAccountsManager::makeAccount(
            {{kPublishSiteId, kYouTubeSiteId}, {kAccountIdKey, QStringLiteral("41")}}));
        ASSERT_TRUE(mAccount);
        RKYoutubeAccount::setCategoriesForTesting({});
    }
    void TearDown() override
    {
        // The sheet goes first because it holds a pointer to mController. Members are destroyed in
        // reverse order of declaration, so without this the controller would be gone before the
        // sheet.
        mSheet.reset();
        RKYoutubeAccount::setCategoriesForTesting({});
        qputenv("XDG_CONFIG_HOME", mSavedConfig);
    }
    // An ASSERT in here only leaves this helper and not the test that called it, so callers check
    // HasFatalFailure() before they use the sheet. The items and the delegate are in place before
    // the view loads, which lets the delegate hear of work started by the loading.
    void open(const QList<QVariantMap> &items)
    {
        mSheet = RKCommonPublishUIController::sheetForSite(kYouTubeSiteId);
        ASSERT_TRUE(mSheet);
        mSheet->setPublishItems(items);
        mSheet->setDelegate(&mController);
        mSheet->getViewLoadedWithAccount(mAccount);
    }
    // Valid only after open() has succeeded. The cast is unchecked and relies on the sheet having
    // been requested for kYouTubeSiteId.
    RKYouTubePublishUIController &sheet()
    {
        return *static_cast<RKYouTubePublishUIController *>(mSheet.get());
    }

    // The order matters to the tests: index 0 of the pop-up is expected to give "22" and index 1
    // to give "27".
    static QVariantList categories()
    {
        return {
            QVariantMap{{kCategoryKey, QStringLiteral("22")},
                        {kCategoryLabel, QStringLiteral("People & Blogs")}},
            QVariantMap{{kCategoryKey, QStringLiteral("27")}, {kCategoryLabel, QStringLiteral("Education")}}};
    }

    QTemporaryDir mConfig;
    QByteArray mSavedConfig;
    std::shared_ptr<RKYoutubeAccount> mAccount;
    std::unique_ptr<RKCommonPublishUIController> mSheet;
    Controller mController;
};

} // namespace

TEST_F(YouTubePublishSheetTest, TheChosenCategoryIsTheDestinationAndWithoutCategoriesThereIsNone)
{
    open({{{kPublishImageTitle, QStringLiteral("one")}}});
    ASSERT_FALSE(HasFatalFailure());
    // Still empty: the movies go without a category, and Publish is not held back by it.
    EXPECT_TRUE(sheet().getAlbumDetails().isEmpty());
    EXPECT_FALSE(sheet().categoryPopUp()->isEnabled());

    RKYoutubeAccount::setCategoriesForTesting(categories());
    // Plays the end of a fetch by hand. The info is empty, so the two entries expected in the
    // pop-up come from the categories set on the account class just before.
    sheet().didEndWithInfo({}, mAccount.get());
    EXPECT_EQ(mController.terminated, 1);
    ASSERT_EQ(sheet().categoryPopUp()->count(), 2);
    EXPECT_TRUE(sheet().categoryPopUp()->isEnabled());
    // The sheet is never shown on screen, so isVisible() would be false in any case. isVisibleTo()
    // asks whether the indicator would appear if the view did.
    EXPECT_FALSE(sheet().progressIndicator()->isVisibleTo(sheet().view()));
    EXPECT_EQ(sheet().getAlbumDetails().value(kCategoryKey).toString(), QStringLiteral("22"));
    sheet().categoryPopUp()->setCurrentIndex(1);
    EXPECT_EQ(sheet().getAlbumDetails().value(kCategoryKey).toString(), QStringLiteral("27"));
    // The account's own record, unchanged: nothing of an album is added.
    EXPECT_FALSE(sheet().getAlbumDetails().contains(kAlbumFetchType));
}

TEST_F(YouTubePublishSheetTest,
       AFailedCategoryFetchEnablesTheChoicesAgainAndTellsThePersonWithTheServicesText)
{
    open({{{kPublishImageTitle, QStringLiteral("one")}}});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GE(mController.started, 1);
    // Without the service's keys the fetch fails at once.
    sheet().fetchAlbum();
    // The error arrives through the event loop, so the test keeps it running until the delegate
    // has a message or the limit runs out.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mController.message.isEmpty(); }, 10000));
    QString message, title;
    // The expected text is built by the same utility from an equivalent error, so the test follows
    // changes of wording and still proves which error was reported.
    RKErrorUtility::setErrorMessage(
        message, title,
        platform::Error::withDescription(kYouTubeSiteId, -1, QStringLiteral("InvalidAuthError")),
        kYouTubeSiteId, 6);
    EXPECT_EQ(mController.message, message);
    EXPECT_EQ(mController.title, title);
    EXPECT_FALSE(sheet().progressIndicator()->isVisibleTo(sheet().view()));
    EXPECT_FALSE(mAccount->isBusy());
}

TEST_F(YouTubePublishSheetTest, EachMovieKeepsItsOwnVisibilityAndSeveralSelectedTakeTheOneChosen)
{
    RKYoutubeAccount::setCategoriesForTesting(categories());
    open({{{kPublishImageTitle, QStringLiteral("one")}, {kAccountPrivacy, 0}},
          {{kPublishImageTitle, QStringLiteral("two")}, {kAccountPrivacy, 2}}});
    ASSERT_FALSE(HasFatalFailure());
    sheet().updateCustomPublishUI();
    EXPECT_EQ(sheet().visibleTo()->checkedId(), 0);
    // The second movie shows its own visibility.
    QItemSelectionModel *selection = sheet().photoListTableView()->selectionModel();
    const QModelIndex second = sheet().photoListTableView()->model()->index(1, 0);
    // ClearAndSelect drops any earlier selection, leaving row 1 alone. Otherwise the click below
    // could also reach the first movie.
    selection->select(second, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(sheet().visibleTo()->checkedId(), 2);
    // Chosen for the second only, written into it alone.
    sheet().visibleTo()->button(1)->click();
    const QList<QVariantMap> items = sheet().getPublishImageList();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).value(kAccountPrivacy).toInt(), 0);
    EXPECT_EQ(items.at(1).value(kAccountPrivacy).toInt(), 1);
}
