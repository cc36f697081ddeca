// The Sharing pane and the FTP/SFTP settings view, offscreen, over the real account registry.
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKFTPPrefUIController.h"
#include "NetworkInteraction/RKFileTransferAccount.h"
#include "NetworkInteraction/RKSiteIds.h"
#include "NetworkInteraction/RKSiteInterface.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKPreferenceShareController.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Drives the sharing pane and its FTP/SFTP settings view through key presses, clicks and
// hand-emitted signals, then compares the widgets with the account registry and the user defaults.
// Registry and defaults outlive a pane, so the fixture clears them around the tests, and one test
// opens two panes in a row to see what the first leaves behind. Widgets inside the pane are
// reached by object name through child(). The order of rows in the account list is the order of
// accounts in the registry, and the tests rely on that when they select one by row and read it
// back by index.
void type(QLineEdit *field, const QString &text)
{
    // Characters go in as key presses because QLineEdit emits textEdited for user edits but not
    // for setText().
    field->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
    }
}

class SharingPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests expect a first opening, with its two default accounts, so accounts and both
        // keys must be gone before a pane is built.
        registry().accountInformation().clear();
        defaults().removeObjectForKey(kShouldNotListAccounts);
        defaults().removeObjectForKey(kPublishSiteDetails);
    }
    void TearDown() override
    {
        registry().accountInformation().clear();
        defaults().removeObjectForKey(kPublishSiteDetails);
    }
    static RKAccountsManager &registry() { return *RKAccountsManager::sharedAccountsManager(); }
    static platform::UserDefaults &defaults() { return platform::UserDefaults::standardUserDefaults(); }
    // findChild() searches nested children too and gives null if either the name or the type T
    // differs, so the strings passed here must match the object names set in the pane.
    template <typename T> static T *child(QWidget *pane, const char *name)
    {
        return pane->findChild<T *>(QString::fromLatin1(name));
    }
    static QStringList names(const RKPreferenceShareController &pane)
    {
        QStringList shown;
        for (int row = 0; row < pane.accountsTableView()->count(); ++row)
            shown.append(pane.accountsTableView()->item(row)->text());
        return shown;
    }
    // Answers the removal question as a user would. The box is looked up right after
    // deleteAccount() returns, so it must still be open then, not run its own loop until answered.
    static void removeSelected(RKPreferenceShareController &pane)
    {
        pane.deleteAccount();
        auto *question = pane.window()->findChild<QMessageBox *>(QStringLiteral("DeleteAccountQuestion"));
        // A fatal failure here leaves this helper only; the calling test goes on.
        ASSERT_NE(question, nullptr);
        for (QAbstractButton *button : question->buttons())
            if (button->text() == platform::localized(QStringLiteral("OK")))
                button->click();
    }
};

} // namespace

TEST_F(SharingPane, TheFirstOpeningOffersOneAccountOfEachServiceAndRemovalLeavesTheEmptyView)
{
    {
        // The enclosing block destroys this pane before the second one is built.
        RKPreferenceShareController pane;
        // The services this installation serves: FTP and SFTP, each named by its default, the last selected.
        EXPECT_EQ(names(pane),
                  (QStringList{platform::localized(QStringLiteral("Default FTP Account Name")),
                               platform::localized(QStringLiteral("Default SFTP Account Name"))}));
        EXPECT_EQ(pane.accountsTableView()->currentRow(), 1);
        EXPECT_EQ(registry().accountInformation().at(1)->siteId(), kSFTPSiteId);
        // Services without a plug-in here are listed but cannot be added.
        emit pane.siteListMenu()->aboutToShow();
        for (QAction *item : pane.siteListMenu()->actions())
            if (item->text() == QLatin1String("Evernote")) {
                // Either being disabled or being hidden is enough.
                EXPECT_FALSE(item->isEnabled() && item->isVisible());
            }
        // Two default accounts plus this one make three, and the new one is selected at row 2.
        pane.addNewAccount(RKPreferenceShareController::kFTPTag);
        EXPECT_EQ(registry().accountInformation().size(), 3);
        EXPECT_EQ(pane.accountsTableView()->currentRow(), 2);
        // Removing the first leaves the new first selected and shown.
        pane.accountsTableView()->setCurrentRow(0);
        removeSelected(pane);
        EXPECT_EQ(registry().accountInformation().size(), 2);
        // Three accounts less one leaves two; the former row 1 has moved up to row 0.
        EXPECT_EQ(pane.accountsTableView()->currentRow(), 0);
        EXPECT_EQ(pane.activeUIController()->getActiveAccount(), registry().accountInformation().first());
        // These two calls set no row themselves: they count on a removal leaving another account
        // selected.
        removeSelected(pane);
        removeSelected(pane);
        EXPECT_TRUE(registry().accountInformation().isEmpty());
        EXPECT_FALSE(child<QPushButton>(&pane, "RemoveAccount")->isEnabled());
        EXPECT_TRUE(defaults().arrayForKey(kPublishSiteDetails).isEmpty());
    }
    // A second opening adds nothing, even with every account gone.
    RKPreferenceShareController again;
    // SetUp() does not run between the two panes, so what the first opening stored is still in
    // force.
    EXPECT_TRUE(registry().accountInformation().isEmpty());
}

TEST_F(SharingPane, TheSettingsViewValidatesOnlyWhatCanConnectAndCompletesTheWebAddress)
{
    RKPreferenceShareController pane;
    pane.accountsTableView()->setCurrentRow(0);
    // Fetched after the row change, because the selected account decides which controller is
    // active; the SFTP view below is fetched anew for the same reason.
    QWidget *view = pane.activeUIController()->view();
    auto *port = child<QLineEdit>(view, "Port");
    auto *server = child<QLineEdit>(view, "ServerURL");
    auto *user = child<QLineEdit>(view, "UserName");
    auto *password = child<QLineEdit>(view, "Password");
    auto *validate = child<QPushButton>(view, "Validate");
    EXPECT_EQ(port->text(), QStringLiteral("21"));
    type(server, QStringLiteral("ftp.example"));
    type(user, QStringLiteral("u"));
    type(password, QStringLiteral("p"));
    EXPECT_TRUE(validate->isEnabled());
    // One value above the largest port, 65535, one below the smallest usable one, and one that is
    // no number.
    for (const char *refused : {"70000", "0", "x"}) {
        port->setText(QString::fromLatin1(refused));
        EXPECT_FALSE(validate->isEnabled()) << refused;
    }
    // A good port enables the button again without retyping the other fields.
    port->setText(QStringLiteral("2121"));
    EXPECT_TRUE(validate->isEnabled());

    // The example address; a web address without a scheme gets one when editing ends.
    auto *web = child<QLineEdit>(view, "WebAddress");
    auto *example = child<QLabel>(view, "ExampleURL");
    web->setText(QStringLiteral("www.example.org"));
    // The example follows the text at once and shows it without a scheme, since editing has not
    // ended yet.
    EXPECT_EQ(example->text(), QStringLiteral("www.example.org/paths/Ravik_Capture.png"));
    emit web->editingFinished();
    EXPECT_EQ(web->text(), QStringLiteral("http://www.example.org"));
    // The completed address must reach the account too, not just the field.
    EXPECT_EQ(registry().accountInformation().first()->getPropertyforkey(kWebAddress).toString(),
              QStringLiteral("http://www.example.org"));

    // The SFTP account's view starts at port 22; an emptied name shows and stores the default.
    pane.accountsTableView()->setCurrentRow(1);
    QWidget *sftp = pane.activeUIController()->view();
    EXPECT_EQ(child<QLineEdit>(sftp, "Port")->text(), QStringLiteral("22"));
    auto *name = child<QLineEdit>(sftp, "AccountName");
    // Clearing the text stores nothing by itself here; the signal below stands for leaving the
    // field.
    name->setText({});
    emit name->editingFinished();
    EXPECT_EQ(registry().accountInformation().at(1)->accountName(),
              platform::localized(QStringLiteral("Default SFTP Account Name")));
    EXPECT_EQ(name->placeholderText(), platform::localized(QStringLiteral("Default SFTP Account Name")));
}
