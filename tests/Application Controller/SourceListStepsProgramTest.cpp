// The library's collections and trash as a person uses them on the real program: a collection made and
// filled by dragging, a smart collection of two rules, a search, a document moved to the trash, brought
// back with Undo and the trash emptied; the library's database read back after each step.
#include "Application Controller/RavikSourceListFixture.h"
#include "Library/Views/RKSourceListModel.h"
#include "Platform/Foundation/Localization.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "support/WindowReady.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace ravikprogram;

namespace {

constexpr uint32_t kDownKey = 0xff54, kReturnKey = 0xff0d, kTabKey = 0xff09, kDeleteKey = 0xffff,
                   kBackSpaceKey = 0xff08, kControlKey = 0xffe3, kSpaceKey = 0x20;
constexpr QRgb kRed = 0xff0000, kGreen = 0x00c800, kBlue = 0x0000ff, kYellow = 0xffff00;

class RavikLibrarySteps : public RavikSourceList {
protected:
    void typeText(const char *text)
    {
        for (const char *letter = text; *letter; ++letter)
            ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {uint32_t(*letter)}));
    }

    // A pull-down of the bar under the outline, opened with a click once the main window takes input, and
    // its item chosen with the keys once the pull-down has them; true once what the item opens has come.
    bool choosePullDownItem(QPoint button, int downs, const std::function<bool()> &done)
    {
        const QString display = mServer->displayName();
        if (!waitForMainWindowReady())
            return false;
        click(button);
        if (!testsupport::waitForReadyMenu(display).id)
            return false;
        for (int down = 0; down < downs; ++down)
            testsupport::pressKeys(display, {kDownKey});
        testsupport::pressKeys(display, {kReturnKey});
        return testsupport::spinUntil(done, 30000);
    }

    QString documentKeyNamed(const QString &name) const
    {
        QString key;
        readLibrary([&](sqlite3 *database) {
            eachRow(
                database, "SELECT DocumentKey FROM Documents WHERE DocumentName = ?",
                [&](sqlite3_stmt *row) { key = textAt(row, 0); }, name);
        });
        return key;
    }
};

} // namespace

TEST_F(RavikLibrarySteps, CollectionsASearchAndTheTrashWithUndoKeepTheLibrarysDatabaseWhole)
{
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    QByteArray log;
    QProcess *ravik = startOnTheFiveCells({}, &log);
    ASSERT_TRUE(ravik) << log.right(3000).data();
    const auto logSoFar = [&] { return (log += ravik->readAllStandardError()).right(3000); };
    const QRect grey = outline().first;
    ASSERT_FALSE(grey.isEmpty());
    EXPECT_EQ(libraryFaults().join(u'\n').toStdString(), "");
    const QPoint addButton(grey.left() + 14, grey.bottom() + 12);
    const QPoint settingsButton(grey.left() + 46, grey.bottom() + 12);
    const QPoint libraryRow(grey.left() + 60, grey.top() + RKSourceListModel::kSectionHeight + 10);

    // A new collection from the add pull-down, named as it opens.
    const int rowsEnd = outline().second;
    ASSERT_TRUE(choosePullDownItem(addButton, 1, [&] { return outline().second > rowsEnd + 10; }))
        << logSoFar().data();
    ASSERT_NO_FATAL_FAILURE(typeText("trip"));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    const auto tripRows = [&] {
        return numberInLibrary("SELECT COUNT(*) FROM CollectionDocRelation r JOIN Collections c ON "
                               "c.CollectionKey = r.CollectionKey WHERE c.CollectionName = ?",
                               QStringLiteral("trip"));
    };
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return numberInLibrary("SELECT COUNT(*) FROM Collections WHERE CollectionName = ?",
                                   QStringLiteral("trip")) == 1;
        },
        20000))
        << logSoFar().data();
    EXPECT_EQ(tripRows(), 0);
    EXPECT_EQ(libraryFaults().join(u'\n').toStdString(), "");
    const QPoint trip(grey.left() + 60, outline().second - 5);

    // Two captures dragged from the library onto it.
    click(libraryRow);
    ASSERT_TRUE(testsupport::spinUntil([&] { return cellsShown() == 5; }, 20000)) << logSoFar().data();
    // Each drag once the window takes input and the window manager has passed the last press on.
    const auto dragOntoTrip = [&](QRgb colour, int rows) {
        if (!waitForMainWindowReady() || !testsupport::waitUntilPointerIsFree(mServer->displayName()))
            return false;
        testsupport::dragPointer(*mServer, seen(colour).browserCentre, trip);
        return testsupport::spinUntil([&] { return tripRows() == rows; }, 30000);
    };
    ASSERT_TRUE(dragOntoTrip(kRed, 1)) << logSoFar().data();
    ASSERT_TRUE(dragOntoTrip(kGreen, 2)) << logSoFar().data();
    EXPECT_EQ(libraryFaults().join(u'\n').toStdString(), "");

    // A smart collection of two rules from the sheet: the match row's add button gives a second rule;
    // names holding "0000" and "00ff" (all of them, or either) take the blue capture, never the green or
    // the yellow.
    const QString sheet = platform::localized(QStringLiteral("Smart_Collection"));
    ASSERT_TRUE(choosePullDownItem(addButton, 2, [&] { return windowNamedIsShown(sheet); }))
        << logSoFar().data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return activeWindowName() == sheet; }, 30000))
        << logSoFar().data();
    ASSERT_NO_FATAL_FAILURE(typeText("twos"));
    // The name, the match mode, its add button: a second rule row.
    for (int step = 0; step < 2; ++step)
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kTabKey}));
    const QImage oneRule = screenImage();
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kSpaceKey}));
    // Tab passes over the new row's controls until they are shown.
    ASSERT_TRUE(testsupport::spinUntil([&] { return screenImage() != oneRule; }, 20000)) << logSoFar().data();
    // The first rule's filter, its option, its text.
    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kTabKey}));
    ASSERT_NO_FATAL_FAILURE(typeText("0000"));
    // Its remove and add buttons, then the other rule's filter, option and text.
    for (int step = 0; step < 5; ++step)
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kTabKey}));
    ASSERT_NO_FATAL_FAILURE(typeText("00ff"));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    // The rules the sheet wrote, one collection's (whatever became of its name's first letter).
    const auto newRules = [&] {
        return numberInLibrary("SELECT COUNT(*) FROM SmartRules WHERE SmartFilterValue IN ('0000', '00ff')");
    };
    ASSERT_TRUE(testsupport::spinUntil([&] { return newRules() == 2; }, 30000)) << newRules() << " rules\n"
                                                                                << logSoFar().data();
    EXPECT_EQ(
        numberInLibrary("SELECT COUNT(DISTINCT CollectionKey) FROM SmartRules WHERE SmartFilterValue IN "
                        "('0000', '00ff')"),
        1);
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            return seen(kBlue).inBrowser >= kCellSamples && seen(kGreen).inBrowser == 0 &&
                   seen(kYellow).inBrowser == 0;
        },
        30000))
        << logSoFar().data();
    EXPECT_EQ(libraryFaults().join(u'\n').toStdString(), "");

    // A search in the library narrows the grid to the green capture and writes nothing; emptying the
    // field shows all five again. (The click on the library's row gives the main window the keys again.)
    ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsShown(sheet); }, 30000))
        << logSoFar().data();
    click(libraryRow);
    ASSERT_TRUE(testsupport::spinUntil([&] { return cellsShown() == 5; }, 20000)) << logSoFar().data();
    EXPECT_TRUE(searchUntilShown(QStringLiteral("00c8"), {kGreen})) << logSoFar().data();
    EXPECT_EQ(libraryFaults().join(u'\n').toStdString(), "");
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kControlKey, 'a'}));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kBackSpaceKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return cellsShown() == 5; }, 20000)) << logSoFar().data();

    // The palette's organizer tab, then the yellow capture's cell: Delete moves it to the trash and Undo
    // brings it back.
    const QRect window = windowRect();
    click(QPoint(window.right() - 218, window.top() + 96));
    const QString yellow = documentKeyNamed(QStringLiteral("ffff00"));
    ASSERT_FALSE(yellow.isEmpty());
    const auto yellowInTrash = [&] {
        return numberInLibrary("SELECT DocumentIsInTrash FROM Documents WHERE DocumentKey = ?", yellow);
    };
    const auto trashYellow = [&] {
        click(seen(kYellow).browserCentre);
        ASSERT_TRUE(
            testsupport::spinUntil([&] { return selectedCellIs(seen(kYellow).browserCentre); }, 30000))
            << logSoFar().data();
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kDeleteKey}));
        ASSERT_TRUE(testsupport::spinUntil([&] { return yellowInTrash() == 1; }, 20000)) << logSoFar().data();
        EXPECT_TRUE(testsupport::spinUntil([&] { return seen(kYellow).inBrowser == 0; }, 20000));
    };
    ASSERT_NO_FATAL_FAILURE(trashYellow());
    EXPECT_EQ(libraryFaults().join(u'\n').toStdString(), "");
    EXPECT_TRUE(pressKeysIntoMainWindow({kControlKey, 'z'}));
    EXPECT_TRUE(testsupport::spinUntil([&] { return yellowInTrash() == 0; }, 30000)) << logSoFar().data();
    EXPECT_TRUE(testsupport::spinUntil([&] { return cellsShown() == 5; }, 20000)) << logSoFar().data();
    EXPECT_EQ(libraryFaults().join(u'\n').toStdString(), "");

    // Into the trash again, and the trash emptied from the settings pull-down, confirmed: the capture's
    // row, its relations and its package are gone, the others stay.
    ASSERT_NO_FATAL_FAILURE(trashYellow());
    const QString confirmation = platform::localized(QStringLiteral("Trash_Alert_Title"));
    ASSERT_TRUE(choosePullDownItem(settingsButton, 1, [&] { return windowNamedIsShown(confirmation); }))
        << logSoFar().data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return activeWindowName() == confirmation; }, 30000))
        << logSoFar().data();
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return documentKeyNamed(QStringLiteral("ffff00")).isEmpty(); }, 30000))
        << logSoFar().data();
    EXPECT_EQ(numberInLibrary("SELECT COUNT(*) FROM CollectionDocRelation WHERE DocumentKey = ?", yellow), 0);
    EXPECT_EQ(numberInLibrary("SELECT COUNT(*) FROM Documents"), 4);
    EXPECT_EQ(tripRows(), 2);
    EXPECT_EQ(imagePackages().size(), 4);
    EXPECT_EQ(libraryFaults().join(u'\n').toStdString(), "");

    ASSERT_TRUE(terminateRavik(60000)) << logSoFar().data();
    EXPECT_EQ(libraryFaults().join(u'\n').toStdString(), "");
}
