/*
 * Sends keys, clicks and wheel turns to the cover flow and follows each from the selected cover
 * through the posted notification to the engine's active document. Covers glide to their place, so
 * tests spin the event loop until restsOn confirms the expected row before they use its outline.
 * The fixture builds the controller on first use, after the test has filled the library, and
 * gathers the user info of each selection notification in mPosted. A test that cares only about
 * its own step clears that list first.
 */
#include "BrowserFixture.h"

#include "Document/RKDocument.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "Engine/RKUndoManager.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKCoverFlowController.h"
#include "Library/Views/RKIKImageFlowView.h"
#include "Library/Views/RKThumbnailLoader.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

class CoverFlow : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        defaults().removeObjectForKey(kSelectedDocumentList);
        mSmartKey = collection(QStringLiteral("Everything"), RKCollection::kSmart, rulesFor(11));
        // The smart collection was added just now, so the organizer's state is thrown away and
        // loaded again to take it in.
        mOrganizer->resetLibraryState();
        ASSERT_TRUE(mOrganizer->loadData());
        mSelections = platform::NotificationCenter::defaultCenter().addObserver(
            kBrowserSelectionDidChangeNotification, nullptr,
            [this](const platform::Notification &notification) { mPosted.append(notification.userInfo); });
    }
    void TearDown() override
    {
        // The handler writes to mPosted, so it is taken out first and hears nothing of the
        // teardown that follows.
        platform::NotificationCenter::defaultCenter().removeObserver(mSelections);
        mController.reset();
        RKEngine::sharedEngine()->setActiveDocument(nullptr);
        defaults().removeObjectForKey(kSelectedDocumentList);
        BrowserFixture::TearDown();
    }

    // Builds the view on first call at a fixed 800 by 400, which the wheel event's point at 400,
    // 200 relies on to hit the middle.
    RKCoverFlowController &controller()
    {
        if (!mController) {
            mController = std::make_unique<RKCoverFlowController>(mOrganizer, &mLoader);
            mTester = std::make_unique<QAbstractItemModelTester>(
                mController->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
            mController->view()->resize(800, 400);
            mController->view()->show();
            mController->loadBrowser();
        }
        return *mController;
    }
    RKIKImageFlowView &flow() { return *controller().imageFlowView(); }

    QString activeKey() const
    {
        const auto active = RKEngine::sharedEngine()->getActiveDocument();
        return active ? active->documentKey() : QString();
    }
    // The row has come to rest in the middle, painted.
    bool restsOn(int row)
    {
        // Paints now and not on some later turn, so that the outline asked for next belongs to the
        // current position. While the covers glide the answer is false and the caller spins on.
        flow().repaint();

        return flow().selectedIndex() == row && !flow().isGliding() && !flow().coverOutline(row).isEmpty();
    }
    // Delivered straight to the view, so the result does not depend on which widget has the
    // keyboard focus.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&flow(), &press);
    }
    void mouse(QEvent::Type type, QPointF point)
    {
        // Qt reports the buttons still held after the event, so a release carries none while a
        // press or a double-click carries the left one.
        QMouseEvent event(type, point, flow().mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&flow(), &event);
    }

    // Declared before mController, which gets its address, so that the loader outlives it.
    RKThumbnailLoader mLoader;
    std::unique_ptr<RKCoverFlowController> mController;
    std::unique_ptr<QAbstractItemModelTester> mTester;
    QString mSmartKey;
    platform::ObserverToken mSelections{};
    QList<QVariantMap> mPosted;
};

} // namespace

TEST_F(CoverFlow, KeysTheWheelAndAClickOnASideCoverSelectOneCoverWhoseDocumentBecomesActive)
{
    const QStringList keys = documents({"a", "b", "c", "d", "e"});
    controller().loadDataForSelectedCollection(mLibraryKey);
    ASSERT_EQ(controller().numberOfDocuments(), 5);
    EXPECT_EQ(controller().browserViewType(), 1);
    ASSERT_TRUE(testsupport::spinUntil([&] { return restsOn(0); }));
    // Asks the model and not the list of added keys, as the rows are not in the order of adding.
    const auto keyAt = [&](int row) { return controller().model()->keyAt(row); };
    EXPECT_EQ(activeKey(), keyAt(0));

    // Each step starts where the one before has come to rest: 0, 1, 2, 1, 4, 4, 0, 2, 0. Moving a
    // step changes the rows expected after it.
    const struct {
        const char *what;
        std::function<void()> act;
        int row;
    } steps[] = {
        {"Right", [&] { key(Qt::Key_Right); }, 1},
        {"Right", [&] { key(Qt::Key_Right); }, 2},
        {"Left", [&] { key(Qt::Key_Left); }, 1},
        {"End", [&] { key(Qt::Key_End); }, 4},
        {"Right at the end", [&] { key(Qt::Key_Right); }, 4},
        {"Home", [&] { key(Qt::Key_Home); }, 0},
        {"wheel down two notches",
         [&] {
             // A wheel notch counts 120, so -240 is two notches down and leads from row 0 to row
             // 2.
             QWheelEvent wheel(QPointF(400, 200), flow().mapToGlobal(QPointF(400, 200)), QPoint(),
                               QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(&flow(), &wheel);
         },
         2},
        {"click on the left cover's outer edge",
         [&] {
             // Row 2 is in the middle now and cover 1 stands between it and cover 0. The point is
             // 3 pixels inside cover 0's left edge, as far from both as that cover reaches.
             const QRectF outline = flow().coverOutline(0).boundingRect();
             mouse(QEvent::MouseButtonPress, QPointF(outline.left() + 3, outline.center().y()));
             mouse(QEvent::MouseButtonRelease, QPointF(outline.left() + 3, outline.center().y()));
         },
         0},
    };
    for (const auto &step : steps) {
        step.act();
        ASSERT_TRUE(testsupport::spinUntil([&] { return restsOn(step.row); })) << step.what;
        EXPECT_EQ(controller().selectionIndexes(), QList<int>{step.row}) << step.what;
        EXPECT_EQ(activeKey(), keyAt(step.row)) << step.what;
        ASSERT_FALSE(mPosted.isEmpty());
        EXPECT_EQ(mPosted.last().value(kSelectionIndexSet).toList(), QVariantList{step.row}) << step.what;
    }
    // More than one row asked for: the first is the selected cover.
    controller().selectItems({3, 1});
    EXPECT_EQ(controller().selectionIndexes(), QList<int>{3});
    EXPECT_EQ(flow().selectedIndex(), 3);
}

TEST_F(CoverFlow, ADoubleClickOnTheMiddleCoverOpensItsDocument)
{
    documents({"a", "b", "c"});
    controller().loadDataForSelectedCollection(mLibraryKey);
    controller().selectItems({1});
    ASSERT_TRUE(testsupport::spinUntil([&] { return restsOn(1); }));
    int opened = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kPalleteUpdatedNotificationKey, nullptr, [&](const platform::Notification &) { ++opened; });
    // The outline is read only after the glide has ended; before that its centre would still be
    // moving.
    const QPointF middle = flow().coverOutline(1).boundingRect().center();
    EXPECT_EQ(flow().indexAt(middle), 1);
    // A double-click begins with an ordinary click. That click must open nothing by itself, so one
    // opening is expected over all three events.
    mouse(QEvent::MouseButtonPress, middle);
    mouse(QEvent::MouseButtonRelease, middle);
    mouse(QEvent::MouseButtonDblClick, middle);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(opened, 1);
    // The corner lies on no cover, which indexAt answers with -1.
    EXPECT_EQ(flow().indexAt(QPointF(2, 2)), -1);
}

TEST_F(CoverFlow, DeletingTheLastCoverPostsAnEmptySelectionAndActivatesNothing)
{
    documents({"only"});
    controller().loadDataForSelectedCollection(mLibraryKey);
    ASSERT_EQ(controller().selectionIndexes(), QList<int>{0});
    // Loading has posted a selection already; it must not be taken for the result of the key.
    mPosted.clear();
    key(Qt::Key_Delete);
    EXPECT_EQ(controller().numberOfDocuments(), 0);
    ASSERT_FALSE(mPosted.isEmpty());
    // An empty selection is posted as user info without any entries, so readers have to allow for
    // a missing index set.
    EXPECT_TRUE(mPosted.last().isEmpty());
    EXPECT_TRUE(controller().selectionIndexes().isEmpty());
    // Painting has to get along without a single cover.
    flow().repaint();
    mOrganizer->undoManager()->removeAllActions();
}

TEST_F(CoverFlow, DeleteInASmartCollectionRemovesNothingAndReportsTheSelectionAgain)
{
    documents({"a", "b"});
    controller().loadDataForSelectedCollection(mSmartKey);
    ASSERT_EQ(controller().numberOfDocuments(), 2);
    controller().selectItems({1});
    mPosted.clear();
    key(Qt::Key_Backspace);
    EXPECT_EQ(controller().numberOfDocuments(), 2);
    // The library is counted as well, since a deletion could take the document itself and not just
    // its place in the collection.
    EXPECT_EQ(mOrganizer->numberOfDocumentsFromCollectionForKey(mLibraryKey), 2);
    // Nothing was removed, but the selection is still posted again, and exactly once.
    ASSERT_EQ(mPosted.size(), 1);
    EXPECT_EQ(mPosted.first().value(kSelectionIndexSet).toList(), QVariantList{1});
}

TEST_F(CoverFlow, TheMiddleCoverShowsItsPictureFaceOnAndTheSideCoversTurnedAndDarker)
{
    for (int index = 0; index < 4; ++index)
        addSavedPicture(QStringLiteral("p%1").arg(index), QSize(300, 300));
    controller().loadDataForSelectedCollection(mLibraryKey);
    ASSERT_EQ(controller().numberOfDocuments(), 4);
    // Row 1 of four leaves covers on both sides; the one to its right, row 2, is measured below.
    controller().selectItems({1});
    const auto red = [](QRgb pixel) { return qRed(pixel); };
    QImage shot;
    const auto middle = [&] { return flow().coverOutline(1).boundingRect(); };
    // The cover may rest before its picture has been loaded, so the wait ends only when its centre
    // is pure red. The last shot is kept for the checks that follow.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        if (!restsOn(1))
            return false;
        shot = flow().grab().toImage();
        return shot.pixel(middle().center().toPoint()) == qRgb(255, 0, 0);
    }));
    // Face on: a square as wide as it is high; turned: narrower, with a far edge shorter than the near one.
    const QRectF face = middle();
    EXPECT_NEAR(face.width(), face.height(), 1.0);
    EXPECT_EQ(face.width(), flow().coverSide());
    const QPolygonF right = flow().coverOutline(2);
    // Four corners and the first one again. Points 0 and 3 bound the edge near the middle cover, 1
    // and 2 the far one.
    ASSERT_EQ(right.size(), 5); // closed
    EXPECT_LT(right.boundingRect().width(), face.width() * 0.6);
    EXPECT_GT(right[3].y() - right[0].y(), right[2].y() - right[1].y());
    const QPoint side = right.boundingRect().center().toPoint();
    // Darker than the picture's 255 but still clearly red. Green stays 0, so the shade comes from
    // darkening and not from mixing in the background, whose grey would add to it.
    EXPECT_GT(red(shot.pixel(side)), 100);
    EXPECT_LT(red(shot.pixel(side)), 255);
    EXPECT_EQ(qGreen(shot.pixel(side)), 0);
    // The background around them stays the library's grey.
    EXPECT_EQ(shot.pixel(2, 2), qRgb(38, 38, 38));
}
