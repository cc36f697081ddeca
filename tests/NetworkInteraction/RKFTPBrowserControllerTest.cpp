/*
 * Drives the remote folder browser through its real widgets against an account that only records
 * requests. Each step follows the same path: a choice or a back or forward step makes the
 * controller ask the account for a directory, and the test then plays the server by handing a
 * listing to the controller. The listing's path has to match the folder asked for, since that is
 * where its rows are expected. The tests also cover making a folder, selecting the shown one,
 * cleaning typed names and repeated errors.
 */
#include "NetworkInteraction/RKFTPBrowserController.h"
#include "NetworkInteraction/RKFileTransferAccount.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColumnView>
#include <QComboBox>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QToolButton>

namespace {

// An account that remembers what the browser asked of it.
class FakeServer : public RKFileTransferAccount {
public:
    explicit FakeServer(const QString &home)
        : RKFileTransferAccount({{kPublishSiteId, kFTPSiteId}, {kHomeDirectory, home}})
    {
    }
    // Only notes the path and sends no answer, so a column stays without rows until the test
    // delivers a listing itself.
    void changeRemoteDirectory(const QString &path) override { listed.append(path); }
    void createFolder(const QString &name, const QString &parent) override
    {
        // Joins parent and name with a bar, so one string proves both: folder "new" made in
        // /home/u is recorded as "/home/u|new".
        created.append(parent + u'|' + name);
    }
    // Kept so that a test can see the controller attach itself when shown and detach after a path
    // is selected.
    void setBrowserDelegate(RKFTPBrowserDelegate *delegate) override { browser = delegate; }
    void flushFileFetchRequests() override {}
    bool canHandleNetworkError() const override { return true; }

    QStringList listed, created;
    RKFTPBrowserDelegate *browser = nullptr;
};

QVariantMap entry(const QString &name, const QString &permissions)
{
    // The permissions use the long listing form, where the first character gives the kind: d for a
    // directory, - for a file, l for a link.
    return {{kResourceName, name}, {kResourcePermission, permissions}};
}

class RKFTPBrowserControllerTest : public ::testing::Test {
protected:
    // The account has to be set before the home directory is requested from it. If the column view
    // is not found, the fatal assertion keeps the test body from running with a null mView.
    void SetUp() override
    {
        mBrowser.setDatasource(mServer);
        mBrowser.showOn(nullptr);
        mBrowser.switchToHomeDirectory();
        mView = mBrowser.browserSheetpanel()->findChild<QColumnView *>(QStringLiteral("Browser"));
        ASSERT_NE(mView, nullptr);
    }
    // Chooses the row of the column showing the folder, as a click does.
    void choose(const QModelIndex &parent, int row)
    {
        // The parent index picks the column: an invalid one means the home folder's rows, the
        // index of "a" means the rows inside "a".
        mView->setCurrentIndex(mView->model()->index(row, 0, parent));
    }
    QStringList popUp() const
    {
        auto *box = mBrowser.browserSheetpanel()->findChild<QComboBox *>(QStringLiteral("PathPopUp"));
        QStringList titles;
        for (int i = 0; i < box->count(); ++i)
            titles.append(box->itemText(i));
        return titles;
    }

    // Declared before mBrowser and therefore destroyed after it, so the account outlives the
    // controller that was given it.
    std::shared_ptr<FakeServer> mServer = std::make_shared<FakeServer>(QStringLiteral("/home/u"));
    RKFTPBrowserController mBrowser;
    QColumnView *mView = nullptr;
};

} // namespace

TEST_F(RKFTPBrowserControllerTest, GoesDownBackAndForwardAndAddsTheFolderShown)
{
    EXPECT_EQ(mServer->listed, QStringList{QStringLiteral("/home/u")});
    ASSERT_EQ(mServer->browser, &mBrowser);
    mBrowser.serverDidLoadContentsOfDirectry(
        {entry("a", "drwxr-xr-x"), entry("b.png", "-rw-r--r--"), entry("www -> /srv/www", "lrwxrwxrwx")},
        QStringLiteral("/home/u"));
    const QAbstractItemModel *model = mView->model();
    ASSERT_EQ(model->rowCount(), 3);
    // Files are shown, greyed, and cannot be chosen; a link shows its name only and can be opened.
    EXPECT_FALSE(model->index(1, 0).flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("www"));
    EXPECT_TRUE(model->index(2, 0).flags() & Qt::ItemIsEnabled);

    choose({}, 0);
    // Row 0 is "a", so its name is appended to the home path. The listing for that path comes
    // next, because "b" cannot be chosen before its row exists.
    EXPECT_EQ(mServer->listed.last(), QStringLiteral("/home/u/a"));
    mBrowser.serverDidLoadContentsOfDirectry({entry("b", "drwxr-xr-x")}, QStringLiteral("/home/u/a"));
    choose(model->index(0, 0), 0);
    EXPECT_EQ(mServer->listed.last(), QStringLiteral("/home/u/a/b"));
    mBrowser.serverDidLoadContentsOfDirectry({}, QStringLiteral("/home/u/a/b"));
    // The titles run from the deepest folder up to the home folder: /home/u/a/b gives b, a, u. The
    // part above home is not offered.
    EXPECT_EQ(popUp(), (QStringList{"b", "a", "u"}));

    // Back and forward each ask the server for the folder again, even though its listing was
    // delivered before.
    mBrowser.backButtonTriggered();
    EXPECT_EQ(mServer->listed.last(), QStringLiteral("/home/u/a"));
    EXPECT_EQ(mBrowser.currentFolder(), QStringLiteral("/home/u/a"));
    mBrowser.forwardButtonTriggered();
    EXPECT_EQ(mServer->listed.last(), QStringLiteral("/home/u/a/b"));
    mBrowser.backButtonTriggered();
    mBrowser.backButtonTriggered();
    EXPECT_EQ(mBrowser.currentFolder(), QStringLiteral("/home/u"));

    // A folder made goes in at the folder shown; a name listed there already is refused.
    EXPECT_FALSE(mBrowser.sendNewFolderName(QStringLiteral("a")));
    EXPECT_TRUE(mBrowser.sendNewFolderName(QStringLiteral("new")));
    // Just one entry, so the refused name "a" never reached the account.
    EXPECT_EQ(mServer->created, QStringList{QStringLiteral("/home/u|new")});

    // Selecting stores the shown folder as the account's single category and ends the controller's
    // role as its delegate.
    mBrowser.selectPath();
    ASSERT_EQ(mServer->getCategories().size(), 1);
    EXPECT_EQ(mServer->getCategories().first().toMap().value(kFilePath).toString(),
              QStringLiteral("/home/u"));
    EXPECT_EQ(mServer->browser, nullptr);
}

TEST_F(RKFTPBrowserControllerTest, FolderNamesLoseSlashesAndAreCutAndASecondErrorShowsNoSecondAlert)
{
    struct Case {
        QString typed, expected;
        bool cut, slashes;
    };
    // The first case drops the slash and joins the parts, the second cuts 300 characters to 250,
    // and the third passes unchanged with both flags false.
    const std::vector<Case> cases = {
        {"x/y", "xy", false, true},
        {QString(300, u'n'), QString(250, u'n'), true, false},
        {"pictures", "pictures", false, false},
    };
    for (const Case &c : cases) {
        bool cut = false, slashes = false;
        EXPECT_EQ(RKFTPBrowserController::cleanedFolderName(c.typed, &cut, &slashes), c.expected);
        EXPECT_EQ(cut, c.cut);
        EXPECT_EQ(slashes, c.slashes);
    }
    const platform::Error error =
        platform::Error::withDescription(QStringLiteral("9"), 9, QStringLiteral("9"));
    // The error is reported twice with no event loop run in between, so the first alert still
    // belongs to the sheet when the second report comes. Counting the named message boxes shows
    // that no second one was added.
    mBrowser.didErrorOccured(error, mServer.get());
    mBrowser.didErrorOccured(error, mServer.get());
    EXPECT_EQ(
        mBrowser.browserSheetpanel()->findChildren<QMessageBox *>(QStringLiteral("FTPBrowserError")).size(),
        1);
}
