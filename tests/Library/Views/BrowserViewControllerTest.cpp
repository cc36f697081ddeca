/*
 * Runs an RKThumbnailViewController on the fixture's library and follows what its user does:
 * choosing a collection, selecting, deleting, dragging, right-clicking and pinning. Loading a
 * collection restores or chooses a selection, and the selected document becomes the engine's
 * active one unless a document is pinned. Tests fill the library first and then call controller(),
 * which builds the browser on first use. The engine, the error handler and the defaults are shared
 * beyond a single test, so SetUp and TearDown put their state back.
 */
#include "BrowserFixture.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Engine/RKEngine.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKIKBrowserview.h"
#include "Library/Views/RKThumbnailViewController.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/RKErrorHandler.h"
#include "UI/RKImageButton.h"
#include "UI/WidgetTestSupport.h"
#include "support/TestSupport.h"

#include "Engine/RKUndoManager.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTest>

namespace {

class BrowserViewController : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before its members are used.
        ASSERT_FALSE(HasFatalFailure());
        // A selection remembered by an earlier test would otherwise decide which row is selected
        // on loading.
        defaults().removeObjectForKey(kSelectedDocumentList);
        // Notes the title and answers at once, so no alert waits for a click and the tests can
        // count what was shown.
        RKErrorHandler::sharedErrorHandler()->setPresenter([this](const RKErrorHandler::Alert &alert) {
            mAlerts.append(alert.title);
            return RKErrorHandler::kDefaultReturn;
        });
    }
    void TearDown() override
    {
        // The controller goes before the state it works with is reset. The presenter captures this
        // fixture and must be taken out before the fixture ends.
        mController.reset();
        RKEngine::sharedEngine()->setDocumentPinned(false);
        RKEngine::sharedEngine()->setActiveDocument(nullptr);
        RKErrorHandler::sharedErrorHandler()->setPresenter({});
        defaults().removeObjectForKey(kSelectedDocumentList);
        BrowserFixture::TearDown();
    }

    // Builds the browser on the first call and returns the same one afterwards. Once mController
    // is reset, the next call builds a new one, which is how a test plays a restart.
    RKThumbnailViewController &controller()
    {
        if (!mController) {
            mController = std::make_unique<RKThumbnailViewController>(mOrganizer);
            // In fatal mode the tester stops the program at the first row signal or index that
            // breaks the model's rules, so each test here also checks the model.
            mTester = std::make_unique<QAbstractItemModelTester>(
                mController->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
            mController->view()->resize(400, 600);
            mController->view()->show();
            mController->loadBrowser();
        }
        return *mController;
    }

    // Gives a null string when no document is active, so comparing with QString() asks for exactly
    // that.
    QString activeKey() const
    {
        const auto active = RKEngine::sharedEngine()->getActiveDocument();
        return active ? active->documentKey() : QString();
    }

    std::unique_ptr<RKThumbnailViewController> mController;
    std::unique_ptr<QAbstractItemModelTester> mTester;
    QStringList mAlerts;
};

} // namespace

TEST_F(BrowserViewController, AnEmptyCollectionIsEmptyAndMakesNothingActive)
{
    const QStringList keys = documents({"a", "b", "c"});
    controller().loadDataForSelectedCollection(mPlainKey);
    EXPECT_TRUE(controller().isBrowserviewEmpty());
    EXPECT_EQ(controller().fileCountText(), platform::localized(QStringLiteral("NO_ITEMS")));
    EXPECT_EQ(activeKey(), QString());

    controller().loadDataForSelectedCollection(mLibraryKey);
    EXPECT_FALSE(controller().isBrowserviewEmpty());
    // With nothing remembered the first row is selected. The last document added stands first, so
    // row 0 of a, b, c is c, which is keys[2].
    EXPECT_EQ(controller().selectionIndexes(), QList<int>{0});
    EXPECT_EQ(activeKey(), keys[2]);
    EXPECT_EQ(controller().fileCountText(),
              platform::localized(QStringLiteral("FILE_SELECTED")).arg(1).arg(3));
}

TEST_F(BrowserViewController, EachCollectionRemembersItsDocumentAlsoAfterARestart)
{
    const QStringList keys = documents({"a", "b", "c"});
    mOrganizer->addDocumentForKeys({keys[0], keys[1]}, mLibraryKey, mPlainKey);
    controller().loadDataForSelectedCollection(mLibraryKey);
    // The rows are c, b, a, so row 2 is a, keys[0].
    controller().thumbnailBrowser()->selectionModel()->select(controller().model()->index(2),
                                                              QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(activeKey(), keys[0]);
    // This collection has not been shown before and starts at its own row 0; the other one's row 2
    // would not even exist among its two documents.
    controller().loadDataForSelectedCollection(mPlainKey);
    EXPECT_EQ(controller().selectionIndexes(), QList<int>{0});
    controller().loadDataForSelectedCollection(mLibraryKey);
    EXPECT_EQ(controller().selectionIndexes(), QList<int>{2});
    EXPECT_EQ(activeKey(), keys[0]);

    // The selections must be written before the controller is dropped. The active document is
    // cleared as well, so that the new controller finds row 2 from the defaults and not from what
    // the engine still holds.
    controller().saveDataToUserDefaults();
    mController.reset();
    RKEngine::sharedEngine()->setActiveDocument(nullptr);
    controller().loadDataForSelectedCollection(mLibraryKey);
    EXPECT_EQ(controller().selectionIndexes(), QList<int>{2});
}

// The organizer's notice of a new document reaches the views as an inserted row before they read a count.
TEST_F(BrowserViewController, ANewDocumentIsInsertedAndSelected)
{
    documents({"a", "b"});
    controller().loadDataForSelectedCollection(mLibraryKey);
    // The document is added behind the browser's back; the notification posted by hand below is
    // what tells the browser. Its code 101 stands for success, so no alert may follow.
    const QStringList added = documents({"c"});
    platform::NotificationCenter::defaultCenter().post(
        kHistoryUpdatedNotificationKey, mOrganizer,
        {{kDocumentUpdateState, 0}, {kDocumentKey, added.first()}, {kDatabaseErrorState, 101}});
    EXPECT_EQ(controller().numberOfDocuments(), 3);
    EXPECT_EQ(controller().thumbnailBrowser()->model()->rowCount(), 3);
    EXPECT_EQ(controller().selectionIndexes(), QList<int>{0});
    EXPECT_EQ(controller().fileCountText(),
              platform::localized(QStringLiteral("FILE_SELECTED")).arg(1).arg(3));
    EXPECT_TRUE(mAlerts.isEmpty());
}

TEST_F(BrowserViewController, DeletingTheLastDocumentSelectsTheNewLast)
{
    const QStringList keys = documents({"a", "b", "c"});
    controller().loadDataForSelectedCollection(mLibraryKey);
    // The rows are c, b, a. Deleting a at row 2 leaves no row 2, so the selection falls back to
    // row 1, which is b.
    controller().thumbnailBrowser()->selectionModel()->select(controller().model()->index(2),
                                                              QItemSelectionModel::ClearAndSelect);
    controller().deleteSelectedItems(false);
    EXPECT_EQ(controller().numberOfDocuments(), 2);
    EXPECT_EQ(controller().selectionIndexes(), QList<int>{1});
    EXPECT_EQ(controller().model()->keys(), (QStringList{keys[2], keys[1]}));
    // Empties the undo stack, so that no action of this test is still held when the fixture is
    // torn down.
    mOrganizer->undoManager()->removeAllActions();
}

TEST_F(BrowserViewController, NothingOpensOrIsDeletedInTheTrash)
{
    documents({"a"});
    // The count is not needed. The call brings the organizer's list to the library collection, and
    // the index 0 below points into that list.
    mOrganizer->numberOfDocumentsFromCollectionForKey(mLibraryKey);
    ASSERT_EQ(mOrganizer->deleteDocumentAtIndices({0}, mLibraryKey), 101);
    mOrganizer->undoManager()->removeAllActions();
    controller().loadDataForSelectedCollection(mTrashKey);
    ASSERT_EQ(controller().numberOfDocuments(), 1);
    int palettes = 0;
    // Opening a document posts this notification, so a count of 0 shows that the double-click
    // opened nothing.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kPalleteUpdatedNotificationKey, nullptr, [&](const platform::Notification &) { ++palettes; });
    controller().cellWasDoubleClickedAtIndex(0);
    controller().deleteSelectedItems(false);
    // The handler holds a reference to the local counter and so must not outlive this test.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(palettes, 0);
    EXPECT_EQ(controller().numberOfDocuments(), 1);
    EXPECT_FALSE(controller().isEditable());
    EXPECT_FALSE(controller().shouldDeleteEnabled());
    EXPECT_FALSE(controller().shouldCopyEnabled());
}

TEST_F(BrowserViewController, ASaveErrorAlertsOnceUntilItsAlertHasEnded)
{
    documents({"a"});
    controller().loadDataForSelectedCollection(mLibraryKey);
    // The error travels in the user info under the same key that names the notification.
    const auto post = [](qint64 code) {
        platform::NotificationCenter::defaultCenter().post(
            KErrorWhileSavingDocumentNotification, nullptr,
            {{KErrorWhileSavingDocumentNotification,
              QVariant::fromValue(platform::Error(QStringLiteral("Save"), code))}});
    };
    // Both errors arrive before the event loop turns, so the second finds the first one's alert
    // still pending and adds none.
    post(-34);
    post(-34);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !mAlerts.isEmpty(); }));
    // The wait above ends at the first alert. These extra turns give a wrongly queued second one
    // the time to appear before the list is compared.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(mAlerts, QStringList{platform::localized(QStringLiteral("MovieDiskFullErrorTitle"))});
    // That alert has ended: the next failure is shown again.
    post(5);
    ASSERT_TRUE(testsupport::spinUntil([this] { return mAlerts.size() == 2; }));
    // The code picks the title: -34 gave the one for a full disk, 5 gives the one for a failed
    // save.
    EXPECT_EQ(mAlerts.last(), platform::localized(QStringLiteral("DocumentSave error title")));
}

TEST_F(BrowserViewController, TheEditCommandsFollowTheShownCollection)
{
    documents({"a"});
    // The plain collection is empty here, so there is nothing selected to copy.
    controller().loadDataForSelectedCollection(mPlainKey);
    EXPECT_FALSE(controller().shouldCopyEnabled());
    controller().loadDataForSelectedCollection(mLibraryKey);
    EXPECT_TRUE(controller().shouldCutEnabled());
    EXPECT_TRUE(controller().shouldCopyEnabled());
    EXPECT_TRUE(controller().shouldDeleteEnabled());
    EXPECT_TRUE(controller().shouldDuplicateEnabled());
}

TEST_F(BrowserViewController, DeletingByKeyTakesThoseDocumentsWhereverANewCaptureHasMovedThem)
{
    const QStringList keys = documents({"a", "b", "c"});
    controller().loadDataForSelectedCollection(mLibraryKey);
    // The rows are c, b, a, so this is the key of b.
    const QString cut = controller().model()->keyAt(1);
    // A capture arrives after the copy began: the organizer's list moves, the browser has not yet followed.
    documents({"d"});
    // Makes the organizer's list take in d, which stands first and moves the others down by one.
    mOrganizer->numberOfDocumentsFromCollectionForKey(mLibraryKey);
    // The list is now d, c, b, a while the browser still shows c, b, a. Row 1 would take c; the
    // key still finds b.
    controller().deleteDocumentsWithKeys({cut}, false);
    mOrganizer->undoManager()->removeAllActions();
    // Turns the organizer to the trash, so that the keys read next include the document just moved
    // there.
    mOrganizer->numberOfDocumentsFromCollectionForKey(mTrashKey);
    EXPECT_EQ(mOrganizer->collectionForKey(mTrashKey)->documentKeys(), QStringList{cut});
}

TEST_F(BrowserViewController, OnlyExistingPicturesMoviesAndDocumentPackagesAreTakenFromADrop)
{
    const QString folder = mFolder.path();
    // Creates an empty file or a directory and returns its path. As empty files are taken too, the
    // answer cannot depend on what a file contains.
    const auto make = [&](const QString &name, bool directory = false) {
        const QString path = folder + u'/' + name;
        if (directory)
            EXPECT_TRUE(QDir().mkpath(path));
        else {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return path;
    };
    // The endings are not simply compared without regard to case: JPEG and m4V are taken, Jpg is
    // not. A directory needs the ravik ending, so tiff.folder is refused although its name begins
    // with a picture type, and a path with nothing behind it is refused whatever its ending.
    const struct {
        QString path;
        bool taken;
    } cases[] = {
        {make("shot.png"), true},         {make("shot.JPEG"), true},       {make("shot.Jpg"), false},
        {make("clip.m4V"), true},         {make("clip.mkv"), false},       {make("notes.txt"), false},
        {make("Old.ravik", true), true},  {make("Pictures", true), false}, {make("tiff.folder", true), false},
        {folder + "/missing.png", false},
    };
    for (const auto &item : cases)
        EXPECT_EQ(RKBrowserViewController::shouldAcceptPath(item.path), item.taken)
            << item.path.toStdString();
    // One acceptable path is enough for the whole drag: notes.txt with shot.png passes, notes.txt
    // with shot.Jpg does not. The numbers are places in the table above, so a row put in before
    // them shifts their meaning.
    EXPECT_TRUE(RKBrowserViewController::shouldAcceptDrag({cases[5].path, cases[0].path}));
    EXPECT_FALSE(RKBrowserViewController::shouldAcceptDrag({cases[5].path, cases[2].path}));
}

TEST_F(BrowserViewController, ARightClickShowsTheMenuOfWhatItFallsOnAndOfTheActiveDocument)
{
    using Menu = RKThumbnailViewController::ContextMenu;
    const QStringList pictures = documents({"a", "b"});
    const QStringList movies = addDocumentRows({"m"}, kDocumentMediaTypeMovie);
    mOrganizer->numberOfDocumentsFromCollectionForKey(mLibraryKey);
    // Index 2 is the oldest document, a. It gives the trash a cell to click on, while b and the
    // movie stay in the library for the cases below.
    ASSERT_EQ(mOrganizer->deleteDocumentAtIndices({2}, mLibraryKey), 101);
    mOrganizer->undoManager()->removeAllActions();
    // The row says where the click falls, with -1 for no cell. Whether a cell gets the picture's
    // or the movie's menu depends on the active document, so that one is set apart from the row.
    // In the trash neither matters.
    const struct {
        const char *what;
        QString collection;
        QString selected; // the document made active by selecting it
        int row;
        Menu menu;
    } cases[] = {
        {"a picture's cell", mLibraryKey, pictures[1], 0, Menu::ImageCell},
        {"a cell while a movie is active", mLibraryKey, movies[0], 1, Menu::MovieCell},
        {"the background beside cells", mLibraryKey, pictures[1], -1, Menu::Background},
        {"the background of an empty collection", mPlainKey, {}, -1, Menu::EmptyBackground},
        {"a cell in the trash", mTrashKey, {}, 0, Menu::Trash},
        {"the trash's background", mTrashKey, {}, -1, Menu::Trash},
    };
    for (const auto &each : cases) {
        controller().loadDataForSelectedCollection(each.collection);
        if (!each.selected.isEmpty()) {
            // The row is looked up after loading, since it depends on the collection shown. A key
            // that is not shown gives a negative row, which must not be used for an index.
            const int row = controller().model()->rowOfKey(each.selected);
            ASSERT_GE(row, 0) << each.what;
            controller().thumbnailBrowser()->selectionModel()->select(controller().model()->index(row),
                                                                      QItemSelectionModel::ClearAndSelect);
            ASSERT_EQ(activeKey(), each.selected) << each.what;
        }
        EXPECT_EQ(controller().contextMenuFor(each.row), each.menu) << each.what;
    }

    // The right-click itself pops the chosen menu up.
    QMenu cell;
    cell.addAction(QStringLiteral("Duplicate"));
    controller().setContextMenu(Menu::ImageCell, &cell);
    // The last case left the trash on show, where a cell would bring up the trash's menu and not
    // this one.
    controller().loadDataForSelectedCollection(mLibraryKey);
    // The rectangle is in the viewport's coordinates, so the event has to go to the viewport and
    // not to the view around it.
    const QRect first = controller().thumbnailBrowser()->visualRect(controller().model()->index(0));
    ASSERT_FALSE(first.isEmpty());
    QWidget *viewport = controller().thumbnailBrowser()->viewport();
    QContextMenuEvent click(QContextMenuEvent::Mouse, first.center(), viewport->mapToGlobal(first.center()));
    QApplication::sendEvent(viewport, &click);
    EXPECT_TRUE(cell.isVisible());
    // The popup is closed before the local menu goes out of scope.
    cell.hide();
}

TEST_F(BrowserViewController, ADraggedPictureOffersItsTiffToTheReceiverAndAMovieOffersNone)
{
    // The picture has real pixels, 30 by 20 and red, which the drag has to deliver; the movie is
    // only a row in the library.
    const auto picture = addSavedPicture(QStringLiteral("shot"), QSize(30, 20));
    const QStringList movies = addDocumentRows({QStringLiteral("clip")}, kDocumentMediaTypeMovie);
    controller().loadDataForSelectedCollection(mLibraryKey);
    RKBrowserModel *model = controller().model();
    const int pictureRow = model->rowOfKey(picture->documentKey());
    const int movieRow = model->rowOfKey(movies.first());
    ASSERT_GE(pictureRow, 0);
    ASSERT_GE(movieRow, 0);

    // mimeData hands its object over to the caller, so the test has to delete it.
    const std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(pictureRow)}));
    // A receiver may ask for one format or read through the list, so both ways have to name the
    // TIFF.
    ASSERT_TRUE(dragged->hasFormat(RKBrowserModel::kTiffType));
    EXPECT_TRUE(dragged->formats().contains(RKBrowserModel::kTiffType));
    // Naming the format keeps the reader from accepting data of some other image type.
    const QImage tiff = QImage::fromData(dragged->data(RKBrowserModel::kTiffType), "TIFF");
    ASSERT_FALSE(tiff.isNull());
    EXPECT_EQ(tiff.size(), QSize(30, 20));
    EXPECT_EQ(tiff.pixelColor(15, 10), QColor(Qt::red));

    // The picture first: its TIFF; a movie first: none.
    const std::unique_ptr<QMimeData> both(
        model->mimeData({model->index(movieRow), model->index(pictureRow)}));
    // The movie is passed first, yet the order of the rows decides and not the order of the
    // arguments. With the picture in row 0 and the movie in row 1 the TIFF is offered; the other
    // way round it is not.
    EXPECT_EQ(both->hasFormat(RKBrowserModel::kTiffType), pictureRow < movieRow);
    const std::unique_ptr<QMimeData> movie(model->mimeData({model->index(movieRow)}));
    EXPECT_FALSE(movie->hasFormat(RKBrowserModel::kTiffType));
    EXPECT_TRUE(movie->data(RKBrowserModel::kTiffType).isEmpty());
}

// The pin button shows what its click does, pale while the window is inactive; pinned, the editor's
// document stays while the selection moves, and the unpin makes the selected one active.
TEST_F(BrowserViewController, ThePinButtonHoldsTheDocumentAndShowsWhatItsClickDoes)
{
    const QStringList keys = documents({"a", "b", "c"});
    controller().loadDataForSelectedCollection(mLibraryKey);
    RKImageButton *pin = controller().pinButton();
    ASSERT_NE(pin, nullptr);
    // The button's image depends on its window being active, so without this the first comparison
    // would see the pale image.
    ASSERT_TRUE(widgettest::activate(*pin->window()));
    const auto select = [&](int row) {
        controller().thumbnailBrowser()->selectionModel()->select(controller().model()->index(row),
                                                                  QItemSelectionModel::ClearAndSelect);
    };
    select(0);
    const QString held = activeKey();
    ASSERT_FALSE(held.isEmpty());
    // Nothing is pinned yet, so the image shows the pinning that a click would bring.
    EXPECT_EQ(pin->imageName(), QStringLiteral("pinned_up"));

    QTest::mouseClick(pin, Qt::LeftButton);
    EXPECT_TRUE(RKEngine::sharedEngine()->documentPinned());
    EXPECT_EQ(pin->imageName(), QStringLiteral("unpinned_up"));
    // The selection moves to row 2, but the pin keeps the document of row 0 active.
    select(2);
    EXPECT_EQ(activeKey(), held);

    // A second top-level window takes the activation away, and the pin stays as it was: only the
    // image turns pale.
    QWidget other;
    ASSERT_TRUE(widgettest::activate(other));
    EXPECT_EQ(pin->imageName(), QStringLiteral("unpinned_disabled"));
    ASSERT_TRUE(widgettest::activate(*pin->window()));
    EXPECT_EQ(pin->imageName(), QStringLiteral("unpinned_up"));

    QTest::mouseClick(pin, Qt::LeftButton);
    EXPECT_FALSE(RKEngine::sharedEngine()->documentPinned());
    EXPECT_EQ(pin->imageName(), QStringLiteral("pinned_up"));
    // Row 2 was selected while the pin held. The unpin alone makes its document active, without
    // another selection.
    EXPECT_NE(activeKey(), held);
    EXPECT_EQ(activeKey(), controller().documentAtIndex(2)->documentKey());
    ASSERT_TRUE(widgettest::activate(other));
    EXPECT_EQ(pin->imageName(), QStringLiteral("pinned_disabled"));
}
