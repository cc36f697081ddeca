/*
 * Checks which windows the shared pool keeps track of and what hiding and showing them all does to
 * them. Windows get into the pool by being shown and activated for real, so the tests wait on the
 * event loop until the focus has arrived. The pool serves the whole process, so the fixture sets
 * its switches before a test and clears out dead entries after it. The tests then compare the
 * pool's list with what is visible.
 */
#include "UI/Editor/RKWindowPool.h"

#include "UI/PolishedWindow.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class WindowPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pool = RKWindowPool::sharedWindowPool();
        // An earlier test may have left the pool with hiding switched off, so both switches are
        // set here and not assumed.
        pool->setPaused(false);
        pool->setHidesWindows(true);
    }
    void TearDown() override
    {
        // The windows must be gone before the pool is told to hide, since that is when it notices
        // deleted ones. The unhide after it ends the hidden state for the next test.
        mWindows.clear();
        // Drops the entries of the deleted windows.
        pool->hideAllWindows();
        pool->unHideAllWindows();
        pool->setPaused(false);
    }

    // The fixture owns the window and the returned pointer is good until TearDown, so a test must
    // not delete it.
    template <typename T = QWidget> T *makeWindow(const QString &title)
    {
        auto window = std::make_unique<T>();
        window->setWindowTitle(title);
        window->resize(200, 100);
        T *raw = window.get();
        mWindows.push_back(std::move(window));
        return raw;
    }

    static bool activate(QWidget *window)
    {
        window->show();
        window->activateWindow();
        // Asks for the window's handle first: with no handle and no focus window, two null
        // pointers would compare equal and count as success. The result is false when the wait
        // runs out.
        return testsupport::spinUntil([window] {
            return window->windowHandle() && QGuiApplication::focusWindow() == window->windowHandle();
        });
    }

    RKWindowPool *pool = nullptr;

private:
    std::vector<std::unique_ptr<QWidget>> mWindows;
};

TEST_F(WindowPoolTest, WindowsAreTrackedOnceAndComeBackAfterHiding)
{
    QWidget *first = makeWindow(QStringLiteral("first"));
    QWidget *second = makeWindow(QStringLiteral("second"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(activate(first));
        ASSERT_TRUE(activate(second));
    }
    // Six activations leave two entries, in the order of first activation; coming to the front
    // again does not move a window.
    EXPECT_EQ(pool->windows(), (QList<QWidget *>{first, second}));

    pool->hideAllWindows();
    QCoreApplication::processEvents();
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    // Hidden by the pool, they resigned but stay known.
    EXPECT_EQ(pool->windows(), (QList<QWidget *>{first, second}));

    pool->unHideAllWindows();
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
}

TEST_F(WindowPoolTest, DialogsWithAParentAreNotTracked)
{
    QWidget *parent = makeWindow(QStringLiteral("parent"));
    ASSERT_TRUE(activate(parent));
    auto *dialog = new QDialog(parent);
    dialog->resize(50, 50);
    ASSERT_TRUE(activate(dialog));
    // The dialog did get the focus, so it is its parent that keeps it out of the list.
    EXPECT_EQ(pool->windows(), QList<QWidget *>{parent});
}

TEST_F(WindowPoolTest, PausedPoolIgnoresWindowEvents)
{
    QWidget *before = makeWindow(QStringLiteral("before"));
    ASSERT_TRUE(activate(before));
    pool->setPaused(true);
    QWidget *during = makeWindow(QStringLiteral("during"));
    ASSERT_TRUE(activate(during));
    // Neither event reaches the list: "during" is not added and the closed "before" is not
    // dropped.
    before->close();
    EXPECT_EQ(pool->windows(), QList<QWidget *>{before});
    // Removing by hand works while paused.
    pool->removeWindow(before);
    EXPECT_TRUE(pool->windows().isEmpty());
}

TEST_F(WindowPoolTest, ClosedWindowsAreForgotten)
{
    QWidget *window = makeWindow(QStringLiteral("closing"));
    QWidget *other = makeWindow(QStringLiteral("other"));
    ASSERT_TRUE(activate(window));
    ASSERT_TRUE(activate(other));
    window->close();
    EXPECT_EQ(pool->windows(), QList<QWidget *>{other});
    // A visible window is not removed by hand.
    pool->removeWindow(other);
    EXPECT_EQ(pool->windows(), QList<QWidget *>{other});
}

TEST_F(WindowPoolTest, PreferencesAndLicenceWindowsAreLeftToTheirControllers)
{
    QWidget *preferences = makeWindow(QStringLiteral("preferences"));
    // The pool tells these windows apart by this property, not by their type or title.
    preferences->setProperty(kWindowDelegateClassProperty, QStringLiteral("RKPreferenceController"));
    QWidget *licence = makeWindow(QStringLiteral("licence"));
    licence->setProperty(kWindowDelegateClassProperty, QStringLiteral("RKEulaController"));
    auto *mainWindow = makeWindow<PolishedWindow>(QStringLiteral("main"));
    ASSERT_TRUE(activate(preferences));
    ASSERT_TRUE(activate(licence));
    ASSERT_TRUE(activate(mainWindow));

    pool->hideAllWindows();
    // Three different outcomes: preferences are not touched, the licence window is hidden but not
    // brought back, and the main window is both hidden and restored.
    EXPECT_TRUE(preferences->isVisible());
    EXPECT_FALSE(licence->isVisible());
    EXPECT_FALSE(mainWindow->isVisible());

    preferences->hide(); // its controller hides it itself
    pool->unHideAllWindows();
    EXPECT_FALSE(preferences->isVisible());
    EXPECT_FALSE(licence->isVisible());
    EXPECT_TRUE(mainWindow->isVisible());
    // Visible is not enough: the main window must also get the focus back, and that arrives later
    // through the event loop.
    EXPECT_TRUE(testsupport::spinUntil(
        [mainWindow] { return QGuiApplication::focusWindow() == mainWindow->windowHandle(); }, 1000))
        << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->title().toStdString() : "none");
}

TEST_F(WindowPoolTest, DeletedWindowsAreDroppedWhenHiding)
{
    QWidget *kept = makeWindow(QStringLiteral("kept"));
    // Made without makeWindow because the test deletes it itself; the fixture would otherwise
    // delete it a second time.
    auto *gone = new QWidget();
    gone->resize(50, 50);
    ASSERT_TRUE(activate(gone));
    ASSERT_TRUE(activate(kept));
    delete gone;
    pool->hideAllWindows();
    pool->unHideAllWindows();
    EXPECT_EQ(pool->windows(), QList<QWidget *>{kept});
}

TEST_F(WindowPoolTest, HelperNeverMovesWindows)
{
    // With hiding off the pool still records windows, but neither hides them nor shows one that
    // was hidden by hand.
    pool->setHidesWindows(false);
    QWidget *window = makeWindow(QStringLiteral("helper"));
    ASSERT_TRUE(activate(window));
    EXPECT_EQ(pool->windows(), QList<QWidget *>{window});
    pool->hideAllWindows();
    EXPECT_TRUE(window->isVisible());
    window->hide();
    pool->unHideAllWindows();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
