// The common publish sheet: how edits reach the items for one item or several selected at once, clicked
// and typed as a person does; and the road to it from the Share menu's Customize entry of an account whose
// site has a sheet, to the items and destination its account is given.
#include "NetworkInteraction/RKCommonPublishUIController.h"
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKCustomPublishDescriptionView.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKPublishHost.h"
#include "Platform/Foundation/Localization.h"
#include "support/KeyboardPresser.h"
#include "support/Library/OrganizerFixture.h"
#include "support/PointerArrival.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The account record, the account class and the sheet are tied together by this one id. It stands
// above kRegistered because objects in one source file are initialised from top to bottom, and the
// registration reads it.
const QString kSheetSite = QStringLiteral("RavikSheetTestSite");
using Field = RKCommonPublishUIController::Field;

// A service's sheet as the next ones are built: a pop-up of the account's albums and two privacy choices.
class TestSheet : public RKCommonPublishUIController {
public:
    // The ids 0 and 1 given to the privacy choices are the values stored in the items under
    // kAccountPrivacy. One choice is checked from the start, because a button group with none
    // checked reports -1 as its checked id.
    TestSheet()
    {
        mAlbums = new QComboBox(view());
        destinationLayout()->addWidget(mAlbums);
        addPrivacyChoice(QStringLiteral("Everyone"), 0);
        addPrivacyChoice(QStringLiteral("Only me"), 1);
        visibleTo()->button(0)->setChecked(true);
    }
    // Answers with the chosen album's record plus an AlbumFetchType of 1, or with an empty name
    // and 0 when there is no album to choose. With Summer and Winter in the record and index 1
    // current, the answer is Winter with 1.
    QVariantMap getAlbumDetails() override
    {
        const QVariantList albums = activeAccount() ? activeAccount()->getCategories() : QVariantList();
        // A pop-up that is switched off shows a placeholder, and the index of that entry must not
        // be taken for an album's.
        const int index = mAlbums->isEnabled() ? mAlbums->currentIndex() : -1;
        if (index < 0 || index >= albums.size())
            return {{QStringLiteral("AlbumName"), QString()}, {QStringLiteral("AlbumFetchType"), 0}};
        QVariantMap album = albums.at(index).toMap();
        album.insert(QStringLiteral("AlbumFetchType"), 1);
        return album;
    }
    // Writes the checked id into the item of every row given, through the reference that itemAt
    // returns.
    void setNewPrivacySettings(const QSet<int> &rows) override
    {
        for (const int row : rows)
            itemAt(row).insert(kAccountPrivacy, visibleTo()->checkedId());
    }
    QComboBox *albums() const { return mAlbums; }

protected:
    // Needs an active account. The names go into the pop-up in the order of getCategories, and
    // getAlbumDetails depends on that when it uses the pop-up's index to find the record.
    void loadAccountDetails() override
    {
        QStringList names;
        for (const QVariant &album : activeAccount()->getCategories())
            names.append(album.toMap().value(QStringLiteral("AlbumName")).toString());
        // When fillChoice reports false, the delegate hears preprocessingStarted. A sheet can also
        // stand without a delegate, so that is tested first.
        if (!fillChoice(mAlbums, names, QStringLiteral("INVALID_MENU_ITEM")) && delegate())
            delegate()->preprocessingStarted();
    }
    void showPrivacyOfItem(const QVariantMap &item) override
    {
        // An item without a privacy value reads as 0 and so shows "Everyone". An id that has no
        // button leaves the choice as it was.
        if (QAbstractButton *choice = visibleTo()->button(item.value(kAccountPrivacy).toInt()))
            choice->setChecked(true);
    }

private:
    QComboBox *mAlbums = nullptr;
};

// The site's account: its albums are those of its record; what it is asked to publish is kept.
class SheetTestAccount : public RKAccount {
public:
    using RKAccount::RKAccount;
    // The record is the one addAccount passes in. Without an "Albums" entry the list is empty,
    // which the last test uses.
    QVariantList getCategories() const override
    {
        return mAccountInfo.value(QStringLiteral("Albums")).toList();
    }
    // value() gives an empty entry for an index outside the list, so the name is then an empty
    // string.
    QString getCategoryNameAtIndex(int index) const override
    {
        return getCategories().value(index).toMap().value(QStringLiteral("AlbumName")).toString();
    }
    // Ends at once, inside the call, and without an upload. Items and destination are stored
    // before the delegate hears of the end, so whoever reacts to it finds them in place.
    void publishItems(const QList<QVariantMap> &items, const QVariantMap &info,
                      RKAppPublishDelegate *delegate) override
    {
        published = items;
        destination = info;
        delegate->didEndWithInfo({}, this);
    }
    QList<QVariantMap> published;
    QVariantMap destination;
};

// The lambda runs while the program's static objects are initialised, before any test starts. Both
// registrations are needed: the first lets the manager make a SheetTestAccount from a record, the
// second gives that site its TestSheet. The constant itself is just the means to run them.
const bool kRegistered = [] {
    RKAccountsManager::registerAccountClass(
        kSheetSite, [](const QVariantMap &info) { return std::make_shared<SheetTestAccount>(info); });
    RKCommonPublishUIController::registerSheetForSite(kSheetSite,
                                                      [] { return std::make_unique<TestSheet>(); });
    return true;
}();

// A title "one" gets the description "one described", so a test can tell from the text which item
// a value came from.
QList<QVariantMap> itemsTitled(const QStringList &titles)
{
    QList<QVariantMap> items;
    for (const QString &title : titles) {
        QImage thumbnail(60, 40, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels until it is filled.
        thumbnail.fill(Qt::darkCyan);
        items.append({{kPublishImageTitle, title},
                      {kPublishImageDescription, title + QStringLiteral(" described")},
                      {kPublishThumbnailImage, thumbnail}});
    }
    return items;
}

// The sheet's view shown as a window of its own, rows clicked and fields typed into as a person does.
class CommonPublishSheet : public ::testing::Test {
public:
    void SetUp() override { reopen(); }

    // A new sheet of three items, the first selected.
    void reopen()
    {
        // The assignment destroys the sheet before it, so edits and selection of an earlier case
        // do not carry over.
        mSheet = std::make_unique<TestSheet>();
        sheet().setPublishItems(
            itemsTitled({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
        sheet().view()->resize(700, 420);
        sheet().view()->show();
        sheet().updateCustomPublishUI();
        // The clicks are aimed by the positions of rows and boxes, so the view has to be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet().view()));
    }
    TestSheet &sheet() { return *mSheet; }

    // visualRect answers in the viewport's coordinates, so the click goes to the viewport and not
    // to the table around it. Ctrl adds or takes away the row; Shift extends the selection to it.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTableView *table = sheet().photoListTableView();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers,
                          table->visualRect(table->model()->index(row, 0)).center());
    }
    // The old text is selected first, so typing replaces it. With several items selected the field
    // is locked, and tick(Field::Title) has to come before.
    void typeTitle(const QString &text)
    {
        QLineEdit *title = sheet().titleField();
        title->setFocus();
        title->selectAll();
        QTest::keyClicks(title, text);
    }
    // A click flips the box, so a second call for the same field would turn it off again.
    void tick(Field field) { QTest::mouseClick(sheet().checkBox(field), Qt::LeftButton); }
    // Reads the stored item and not the field, so typed text shows up here only once the sheet has
    // written it to the item.
    QString titleOf(int row) { return sheet().publishItems().at(row).value(kPublishImageTitle).toString(); }
    QString descriptionOf(int row)
    {
        return sheet().publishItems().at(row).value(kPublishImageDescription).toString();
    }

    std::unique_ptr<TestSheet> mSheet;
};

} // namespace

TEST_F(CommonPublishSheet, ClickingBesideTheRowsKeepsAnItemSelected)
{
    ASSERT_EQ(sheet().selectedRows(), QSet<int>{0});
    QTableView *table = sheet().photoListTableView();
    // The point lies three pixels above the lower edge, below the last of the three rows, where no
    // item is hit.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(table->viewport()->width() / 2, table->viewport()->height() - 3));
    EXPECT_EQ(sheet().selectedRows(), QSet<int>{0});
    // Clearing the selection from code has to end the same way as the click: row 0 is selected
    // again, so the fields still belong to an item.
    table->selectionModel()->clearSelection();
    EXPECT_EQ(sheet().selectedRows(), QSet<int>{0});
}

TEST_F(CommonPublishSheet, SeveralItemsLockTheFieldsUntilTheirBoxIsTicked)
{
    clickRow(1, Qt::ControlModifier);
    ASSERT_TRUE(sheet().isMultipleSelection());
    const QString placeholder = platform::localized(QStringLiteral("MultipleSelection"));
    EXPECT_FALSE(sheet().titleField()->isEnabled());
    EXPECT_EQ(sheet().titleField()->placeholderText(), placeholder);
    // The titles "one" and "two" differ, so neither is shown; the placeholder stands in the empty
    // field.
    EXPECT_TRUE(sheet().titleField()->text().isEmpty());
    EXPECT_FALSE(sheet().checkBox(Field::Title)->isChecked());
    tick(Field::Title);
    EXPECT_TRUE(sheet().titleField()->isEnabled());
    // Ticking the box unlocks the field and brings in no item's title, so the shared value starts
    // out empty.
    EXPECT_TRUE(sheet().titleField()->text().isEmpty());
    // A label clicked while several items are selected flips its box.
    QTest::mouseClick(sheet().labelButton(Field::Description), Qt::LeftButton);
    EXPECT_TRUE(sheet().checkBox(Field::Description)->isChecked());
    EXPECT_TRUE(sheet().descriptionField()->isEnabled());
    // The second click on the label takes the tick away, and the field is locked again.
    QTest::mouseClick(sheet().labelButton(Field::Description), Qt::LeftButton);
    EXPECT_FALSE(sheet().descriptionField()->isEnabled());
    // Back to one item: every field free, showing that item's values.
    clickRow(2);
    EXPECT_FALSE(sheet().isMultipleSelection());
    EXPECT_TRUE(sheet().titleField()->isEnabled());
    EXPECT_EQ(sheet().titleField()->text(), QStringLiteral("three"));
}

TEST_F(CommonPublishSheet, EditsReachTheItemsByTheRulesOfTheSelection)
{
    struct Case {
        const char *what;
        std::function<void(CommonPublishSheet &)> steps;
        QStringList titles;
        QStringList descriptions;
    };
    // The descriptions are the same in every case. With several items selected their box stays
    // unticked, and with one item the field holds that item's own text.
    const QStringList described = {QStringLiteral("one described"), QStringLiteral("two described"),
                                   QStringLiteral("three described")};
    const Case cases[] = {
        {"three selected, only the title box ticked, then one row clicked",
         [](CommonPublishSheet &t) {
             // A plain click away from three selected items writes the typed title to all of them,
             // also to the two that are no longer selected.
             t.clickRow(2, Qt::ShiftModifier);
             t.tick(Field::Title);
             t.typeTitle(QStringLiteral("Shared"));
             t.clickRow(1);
         },
         {QStringLiteral("Shared"), QStringLiteral("Shared"), QStringLiteral("Shared")},
         described},
        {"two selected, the title box ticked, one of them Ctrl-clicked away",
         [](CommonPublishSheet &t) {
             // A Ctrl-click that takes one of two items out treats them differently: row 0,
             // clicked away, keeps "one", and row 1, still selected, gets "Mine".
             t.clickRow(1, Qt::ControlModifier);
             t.tick(Field::Title);
             t.typeTitle(QStringLiteral("Mine"));
             t.clickRow(0, Qt::ControlModifier);
         },
         {QStringLiteral("one"), QStringLiteral("Mine"), QStringLiteral("three")},
         described},
        {"an edit of one item, then the selection extended",
         [](CommonPublishSheet &t) {
             // Extending the selection from a single item drops the edit, so row 0 still has
             // "one". The next case shows that the same edit is kept when another item is clicked
             // instead.
             t.typeTitle(QStringLiteral("changed"));
             t.clickRow(1, Qt::ControlModifier);
         },
         {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")},
         described},
        {"an edit of one item, then another item clicked",
         [](CommonPublishSheet &t) {
             t.typeTitle(QStringLiteral("first"));
             t.clickRow(2);
         },
         {QStringLiteral("first"), QStringLiteral("two"), QStringLiteral("three")},
         described},
        {"two selected with a ticked box, then a third added",
         [](CommonPublishSheet &t) {
             // Growing the selection drops the shared title too: neither the two items from before
             // nor the added third one gets "lost".
             t.clickRow(1, Qt::ControlModifier);
             t.tick(Field::Title);
             t.typeTitle(QStringLiteral("lost"));
             t.clickRow(2, Qt::ControlModifier);
         },
         {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")},
         described},
    };
    // SCOPED_TRACE adds the case's name to any failure below it, including those inside the
    // helpers. reopen then gives the case untouched items with row 0 selected.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reopen();
        c.steps(*this);
        EXPECT_EQ((QStringList{titleOf(0), titleOf(1), titleOf(2)}), c.titles);
        EXPECT_EQ((QStringList{descriptionOf(0), descriptionOf(1), descriptionOf(2)}), c.descriptions);
    }
}

TEST_F(CommonPublishSheet, PublishWritesATickedEmptyFieldAndLeavesAnUntickedOne)
{
    clickRow(1, Qt::ControlModifier);
    tick(Field::Title);
    // The list is asked for while both rows are still selected, so what the fields hold has to be
    // written to the items by this call and not by a change of selection.
    const QList<QVariantMap> ticked = sheet().getPublishImageList();
    // The ticked box makes the empty field count as a value: "one" and "two" are wiped, while row
    // 2, outside the selection, keeps its title.
    EXPECT_EQ(ticked.at(0).value(kPublishImageTitle).toString(), QString());
    EXPECT_EQ(ticked.at(1).value(kPublishImageTitle).toString(), QString());
    EXPECT_EQ(ticked.at(2).value(kPublishImageTitle).toString(), QStringLiteral("three"));
    // The descriptions' box stayed off: they are as they were; the privacy box is off too.
    EXPECT_EQ(ticked.at(0).value(kPublishImageDescription).toString(), QStringLiteral("one described"));
    // The key has to be absent altogether. A stored 0 would mean "Everyone", although nobody chose
    // it for these items.
    EXPECT_FALSE(ticked.at(0).contains(kAccountPrivacy));
    // The privacy choice of one item reaches it when another item is chosen.
    clickRow(2);
    // On its round button, where a person clicks it.
    QAbstractButton *onlyMe = sheet().visibleTo()->button(1);
    QTest::mouseClick(onlyMe, Qt::LeftButton, Qt::NoModifier, QPoint(8, onlyMe->height() / 2));
    ASSERT_EQ(sheet().visibleTo()->checkedId(), 1);
    // Leaving row 2 is what writes its choice: the item then holds 1, the id that "Only me" was
    // added with.
    clickRow(0);
    EXPECT_EQ(sheet().publishItems().at(2).value(kAccountPrivacy).toInt(), 1);
}

namespace {

// The main window of the publish controller: the documents selected in the library.
class SheetHost : public RKPublishHost {
public:
    // Stands in for the library's selection with whatever list the fixture put in, so the tests do
    // not need the real window.
    QList<std::shared_ptr<RKDocument>> selectedDocumentListInTheDocumentTray() const override
    {
        return selection;
    }
    QWidget *publishWindow() const override { return window; }
    int currentWindowLayout() const override { return 45; }
    void shareThroughMail() override {}
    void singleSignOnPublish(int) override {}
    void openPreferenceSharing(RKAccount *) override {}

    QList<std::shared_ptr<RKDocument>> selection;
    // Borrowed: the fixture owns the window.
    QWidget *window = nullptr;
};

class PublishSheetRoad : public OrganizerFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the pictures are added to the library after it.
        OrganizerFixture::SetUp();
        loadLibraryCollection();
        // Two pictures, so a complete publish hands the account exactly two items, which the tests
        // wait for.
        host.selection = {addSavedPicture(QStringLiteral("Harbour")),
                          addSavedPicture(QStringLiteral("Quay"))};
        window.resize(900, 700);
        window.show();
        host.window = &window;
        controller->setMainUIController(&host);
    }
    void TearDown() override
    {
        for (const QString &id : accountIds)
            RKAccountsManager::sharedAccountsManager()->deleteAccountWithId(id);
        // The host is a member of this fixture and is destroyed with it, so the controller has to
        // drop its pointer before that.
        controller->setMainUIController(nullptr);
        OrganizerFixture::TearDown();
    }

    // Goes through the manager, so the class registered for the site makes the account. The cast
    // gives null if no account came back or it is of another class, and callers check for that.
    // The id is kept for TearDown.
    std::shared_ptr<SheetTestAccount> addAccount(const QVariantList &albums)
    {
        auto account = std::dynamic_pointer_cast<SheetTestAccount>(
            RKAccountsManager::sharedAccountsManager()->addAccountWithInfo(
                {{QStringLiteral("PublishSiteId"), kSheetSite},
                 {kAccountName, QStringLiteral("Sheet Test")},
                 {kIsValid, true},
                 {QStringLiteral("Albums"), albums}}));
        if (account)
            accountIds.append(account->getAccountId());
        return account;
    }

    // Share › Sheet Test › Customize…, as the menu offers it for the selection.
    bool chooseCustomize()
    {
        QMenu menu;
        controller->getQuickPublishMenu(&menu);
        for (QAction *item : menu.actions()) {
            if (!item->menu() || item->text() != QStringLiteral("Sheet Test"))
                continue;
            // The menu is never shown here, so the signal that opening it would send is sent by
            // hand. The submenu's entries are read only after that.
            emit item->menu()->aboutToShow();
            // Gives up with false when the account has no enabled Customize entry.
            for (QAction *entry : item->menu()->actions())
                if (entry->data().toInt() == RKPublishController::kCustomizeTag && entry->isEnabled()) {
                    entry->trigger();
                    return true;
                }
        }
        return false;
    }

    RKPublishController *controller = RKPublishController::sharedPublishController();
    SheetHost host;
    QMainWindow window;
    QStringList accountIds;
};

// The same road as a person takes it, on an X server with a window manager: a Share menu that the controller
// fills, the account's Customize entry, the first item's title typed and Publish clicked, all
// through the server's pointer and keys.
class SheetRoadOnScreen : public PublishSheetRoad {
public:
    // The fixture is abstract without a TestBody. The empty one lets the child process create this
    // object itself, outside the TEST macros.
    void TestBody() override {}

    // Nothing but this method runs the fixture here, so SetUp and TearDown are called by hand.
    // drive returns its failures as a number, which lets TearDown run after a failed step too.
    int run()
    {
        SetUp();
        const int outcome = drive();
        TearDown();
        return outcome;
    }

private:
    // Takes a position on the screen. Move, press and release each wait until they have arrived,
    // so the next one cannot overtake them.
    void clickAt(QPoint at)
    {
        testsupport::movePointerUntilArrived(mDisplay, at);
        testsupport::pressPointerUntilArrived(mDisplay, true);
        testsupport::pressPointerUntilArrived(mDisplay, false);
    }
    static QPoint centreOf(QWidget *widget) { return widget->mapToGlobal(widget->rect().center()); }
    // actionGeometry is in the menu's own coordinates, hence the mapping to the screen.
    static QPoint centreOf(QMenu *menu, QAction *item)
    {
        return menu->mapToGlobal(menu->actionGeometry(item).center());
    }

    // Every step waits for the visible effect of the one before, and a step that fails ends the
    // drive with its own message. The result is 0 only when title and album both reached the
    // account.
    int drive()
    {
        using testsupport::childFailure;
        // With a single album, Summer is current without the pop-up being touched.
        const auto account =
            addAccount({QVariantMap{{QStringLiteral("AlbumName"), QStringLiteral("Summer")}}});
        if (!account)
            return childFailure("no account of the test's site");
        // A Share menu of the window's menu bar, filled by the controller as it opens.
        QMenu *menu = window.menuBar()->addMenu(QStringLiteral("Share"));
        // The menu is empty until it opens, so its actions are looked up only once it is visible.
        QObject::connect(menu, &QMenu::aboutToShow, [this, menu] { controller->getQuickPublishMenu(menu); });
        window.activateWindow();
        if (!testsupport::spinUntil([&] { return window.isActiveWindow() && window.menuBar()->isVisible(); },
                                    20000))
            return childFailure("the window never became the active window");

        QMenuBar *bar = window.menuBar();
        clickAt(bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).center()));
        if (!testsupport::spinUntil([&] { return menu->isVisible(); }))
            return childFailure("the Share menu did not open");
        QAction *accountItem = nullptr;
        for (QAction *item : menu->actions())
            if (item->menu() && item->text() == QStringLiteral("Sheet Test"))
                accountItem = item;
        if (!accountItem)
            return childFailure("the Share menu does not list the account");
        clickAt(centreOf(menu, accountItem));
        QMenu *destinations = accountItem->menu();
        if (!testsupport::spinUntil([&] { return destinations->isVisible(); }))
            return childFailure("the account's destinations did not open");
        QAction *customize = nullptr;
        for (QAction *item : destinations->actions())
            if (item->data().toInt() == RKPublishController::kCustomizeTag)
                customize = item;
        if (!customize || !customize->isEnabled())
            return childFailure("the account has no Customize entry to choose");
        clickAt(centreOf(destinations, customize));

        QDialog *sheetWindow = nullptr;
        // The window is asked for again on every pass, as it may not exist yet. Being visible is
        // not enough for a click: it has to be exposed on the server too.
        if (!testsupport::spinUntil(
                [&] {
                    sheetWindow = controller->customPublishWindow();
                    return sheetWindow && sheetWindow->isVisible() && sheetWindow->windowHandle() &&
                           sheetWindow->windowHandle()->isExposed();
                },
                20000))
            return childFailure("the sheet did not open over the window");
        // The cast succeeds only for the sheet registered for this site, so it also shows that the
        // account's site decided which sheet opened.
        auto *sheet = dynamic_cast<TestSheet *>(controller->activeShareUIController());
        if (!sheet)
            return childFailure("the sheet is not the site's");
        clickAt(centreOf(sheet->titleField()));
        if (!testsupport::spinUntil([&] { return sheet->titleField()->hasFocus(); }))
            return childFailure("the title field did not take the keyboard");
        // The check below wants the field to hold the typed text and nothing else, so the title
        // already there has to be replaced.
        testsupport::pressKeys(mDisplay, {0xffe3, 'a'});
        // Each letter is sent as a single key with no Shift beside it, which is why the text is
        // all lower case.
        for (const char letter : QByteArrayLiteral("at the harbour"))
            testsupport::pressKeys(mDisplay, {uint32_t(letter == ' ' ? 0x20 : letter)});
        // Keys sent through the server arrive later than the calls return. On failure the message
        // shows what did arrive.
        if (!testsupport::spinUntil(
                [&] { return sheet->titleField()->text() == QStringLiteral("at the harbour"); }))
            return childFailure("the title field reads \"%s\"", qPrintable(sheet->titleField()->text()));
        QPushButton *publish = nullptr;
        for (QPushButton *button : sheetWindow->findChildren<QPushButton *>())
            if (button->isDefault())
                publish = button;
        if (!publish || !publish->isEnabled())
            return childFailure("the sheet has no Publish button to click");
        clickAt(centreOf(publish));
        // Both pictures are handed over, although only the first was edited.
        if (!testsupport::spinUntil([&] { return account->published.size() == 2; }, 30000))
            return childFailure("the account was given %d items", int(account->published.size()));
        if (account->published.at(0).value(kPublishImageTitle).toString() !=
                QStringLiteral("at the harbour") ||
            account->destination.value(QStringLiteral("AlbumName")).toString() != QStringLiteral("Summer"))
            return childFailure(
                "the account was given the title \"%s\" for \"%s\"",
                qPrintable(account->published.at(0).value(kPublishImageTitle).toString()),
                qPrintable(account->destination.value(QStringLiteral("AlbumName")).toString()));
        std::printf("published from the sheet\n");
        return 0;
    }

    // Read when the object is built, which happens inside the child process, so it names that
    // process's display.
    const QString mDisplay = qEnvironmentVariable("DISPLAY");
};

// Registered before the tests start, so that the child process can find the function by its name.
// The road is built and run only when that function is called.
const bool kSheetRoadChild = testsupport::registerChildProcess(QStringLiteral("publish-sheet-road"), [] {
    SheetRoadOnScreen road;
    return road.run();
});

} // namespace

TEST(PublishSheetOnScreen, TheShareMenusCustomizeEntryOpensTheSheetAndItsTypedTitleIsPublished)
{
    ASSERT_TRUE(kSheetRoadChild);
    // The road needs a real pointer, real keys and an active window, hence a process of its own.
    // The limit of 120000 leaves room above the long waits inside drive, 20000 + 20000 + 30000 =
    // 70000, so a stuck step can still report itself.
    testsupport::runChildProcessOnScreen(QStringLiteral("publish-sheet-road"), 120000);
}

TEST_F(PublishSheetRoad, CustomizeOpensTheSheetAndItsEditsAndAlbumReachTheAccount)
{
    // Two albums, so that choosing the second can be told apart from leaving the pop-up as it
    // opened.
    const auto account = addAccount({QVariantMap{{QStringLiteral("AlbumName"), QStringLiteral("Summer")}},
                                     QVariantMap{{QStringLiteral("AlbumName"), QStringLiteral("Winter")}}});
    ASSERT_TRUE(account);
    ASSERT_TRUE(chooseCustomize());
    QDialog *sheetWindow = controller->customPublishWindow();
    ASSERT_TRUE(sheetWindow);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheetWindow));
    auto *sheet = dynamic_cast<TestSheet *>(controller->activeShareUIController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->accounts().size(), 1);
    EXPECT_EQ(sheet->albums()->count(), 2);
    EXPECT_EQ(sheet->selectedRows(), QSet<int>{0});

    sheet->titleField()->setFocus();
    sheet->titleField()->selectAll();
    QTest::keyClicks(sheet->titleField(), QStringLiteral("At the harbour"));
    sheet->albums()->setCurrentIndex(1);
    auto *buttons = sheetWindow->findChild<QDialogButtonBox *>();
    ASSERT_TRUE(buttons);
    QPushButton *publish = nullptr;
    // Publish is found by its role and not by its text, which depends on the language.
    for (QAbstractButton *button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            publish = qobject_cast<QPushButton *>(button);
    ASSERT_TRUE(publish && publish->isEnabled());
    QTest::mouseClick(publish, Qt::LeftButton);

    // The items need not have reached the account when the click returns, so the test waits for
    // both.
    ASSERT_TRUE(testsupport::spinUntil([&] { return account->published.size() == 2; }, 30000));
    EXPECT_FALSE(sheetWindow->isVisible());
    EXPECT_EQ(account->published.at(0).value(kPublishImageTitle).toString(),
              QStringLiteral("At the harbour"));
    // Only row 0 was selected in the sheet, so the second picture must not take over the typed
    // title.
    EXPECT_NE(account->published.at(1).value(kPublishImageTitle).toString(),
              QStringLiteral("At the harbour"));
    EXPECT_EQ(account->destination.value(QStringLiteral("AlbumName")).toString(), QStringLiteral("Winter"));
    // The 1 comes from getAlbumDetails and shows that the destination was built from a chosen
    // album and not from the empty answer.
    EXPECT_EQ(account->destination.value(QStringLiteral("AlbumFetchType")).toInt(), 1);
}

TEST_F(PublishSheetRoad, WithNothingToPublishToTheChoiceIsOffAndPublishAsksForAName)
{
    // An account without albums leaves the sheet with no destination to offer.
    const auto account = addAccount({});
    ASSERT_TRUE(account);
    ASSERT_TRUE(chooseCustomize());
    auto *sheet = dynamic_cast<TestSheet *>(controller->activeShareUIController());
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->albums()->isEnabled());
    EXPECT_EQ(sheet->albums()->currentText(), platform::localized(QStringLiteral("INVALID_MENU_ITEM")));
    auto *buttons = controller->customPublishWindow()->findChild<QDialogButtonBox *>();
    ASSERT_TRUE(buttons);
    for (QAbstractButton *button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            // Without a destination the accept button has to stay off, so an empty one cannot be
            // published to.
            EXPECT_FALSE(button->isEnabled());
        }
    }
    // Cancel ends the sheet; nothing went to the account.
    QTest::keyClick(controller->customPublishWindow(), Qt::Key_Escape);
    EXPECT_FALSE(controller->customPublishWindow()->isVisible());
    // SheetTestAccount stores whatever it is asked to publish, so an empty list shows that no
    // items were handed over.
    EXPECT_TRUE(account->published.isEmpty());
}
