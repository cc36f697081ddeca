// A capture moved to the trash and taken back with Undo wherever the person stands in the library: with the
// trash shown after a click on it in the source list, or with All Captures shown again, by Ctrl+Z or from
// the Edit menu; Redo moves it to the trash again. The library's database and the grid are read back after
// each step.
#include "Application Controller/RavikSourceListFixture.h"
#include "Library/Views/RKSourceListModel.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace ravikprogram;

namespace {

constexpr uint32_t kDeleteKey = 0xffff, kControlKey = 0xffe3, kShiftKey = 0xffe1, kAltKey = 0xffe9,
                   kReturnKey = 0xff0d;
constexpr QRgb kYellow = 0xffff00;

class RavikTrashUndo : public RavikSourceList {
protected:
    // Where the window shows the colour, wherever the grid stands: beside the editor along the bottom, or
    // filling the window when the library is shown alone (as it is with the trash).
    struct Shown {
        int samples = 0;
        QPoint centre;
    };
    Shown shownInWindow(QRgb colour) const
    {
        Shown shown;
        const QRect window = windowRect();
        const QImage screen = screenImage();
        if (screen.isNull() || window.isEmpty())
            return shown;
        qint64 sumX = 0, sumY = 0;
        for (int y = window.top(); y <= window.bottom() && y < screen.height(); y += kStep)
            for (int x = window.left(); x <= window.right() && x < screen.width(); x += kStep)
                if ((screen.pixel(x, y) & 0xffffff) == colour) {
                    ++shown.samples;
                    sumX += x;
                    sumY += y;
                }
        if (shown.samples > 0)
            shown.centre = QPoint(int(sumX / shown.samples), int(sumY / shown.samples));
        return shown;
    }
    // A whole cell of each colour in the window, and none of the yellow when it is left out.
    bool windowShowsCells(bool withYellow) const
    {
        for (const QRgb colour : kColours) {
            const int samples = shownInWindow(colour).samples;
            if (colour == kYellow ? (withYellow ? samples < kCellSamples : samples > 0)
                                  : samples < kCellSamples)
                return false;
        }
        return true;
    }

    // A click once the window takes input and the window manager has passed the last press on.
    bool clickWhenReady(QPoint point)
    {
        if (!waitForMainWindowReady() || !testsupport::waitUntilPointerIsFree(mServer->displayName()))
            return false;
        click(point);
        return true;
    }

    int yellowInTrash() const
    {
        return numberInLibrary("SELECT DocumentIsInTrash FROM Documents WHERE DocumentName = ?",
                               QStringLiteral("ffff00"));
    }
};

// Where the person stands when the step is taken back, and how.
enum class ShownThen { Trash, AllCapturesAfterTheTrash };
enum class Means { Keys, EditMenu };
struct Case {
    const char *name;
    ShownThen shown;
    Means undo;
};
const Case kCases[] = {
    {"the trash shown, Ctrl+Z", ShownThen::Trash, Means::Keys},
    {"the trash shown, Edit > Undo", ShownThen::Trash, Means::EditMenu},
    {"All Captures shown again after a look at the trash, Ctrl+Z", ShownThen::AllCapturesAfterTheTrash,
     Means::Keys},
};

} // namespace

TEST_F(RavikTrashUndo, ACaptureMovedToTheTrashComesBackWithUndoFromTheTrashOrTheLibrary)
{
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    QByteArray log;
    QProcess *ravik = startOnTheFiveCells({}, &log);
    const auto logSoFar = [&] { return (log += ravik->readAllStandardError()).right(3000); };
    const QRect grey = ravik ? outline().first : QRect();
    ASSERT_FALSE(grey.isEmpty()) << log.right(3000).data();
    const QPoint allCapturesRow(grey.left() + 60, grey.top() + RKSourceListModel::kSectionHeight + 10);
    const QPoint trashRow = allCapturesRow + QPoint(0, RKSourceListModel::kLeafHeight);
    const auto inTrashView = [&] { return shownInWindow(kYellow).samples >= kCellSamples; };

    for (const Case &step : kCases) {
        SCOPED_TRACE(step.name);
        // The yellow capture's cell chosen in All Captures and moved to the trash with Delete.
        ASSERT_TRUE(testsupport::spinUntil([&] { return windowShowsCells(true); }, 30000))
            << logSoFar().data();
        const QPoint yellowCell = shownInWindow(kYellow).centre;
        ASSERT_TRUE(clickWhenReady(yellowCell));
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                const Shown band = shownInWindow(kSelectedTitle);
                return band.samples > 20 && std::abs(band.centre.x() - yellowCell.x()) < 20;
            },
            30000))
            << logSoFar().data();
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kDeleteKey}));
        ASSERT_TRUE(testsupport::spinUntil([&] { return yellowInTrash() == 1; }, 20000)) << logSoFar().data();

        // The trash looked at from the source list: it holds the capture.
        ASSERT_TRUE(clickWhenReady(trashRow));
        ASSERT_TRUE(testsupport::spinUntil(inTrashView, 30000)) << logSoFar().data();
        if (step.shown == ShownThen::AllCapturesAfterTheTrash) {
            ASSERT_TRUE(clickWhenReady(allCapturesRow));
            ASSERT_TRUE(testsupport::spinUntil([&] { return windowShowsCells(false); }, 30000))
                << logSoFar().data();
        }

        // Taken back: the capture is in the library again, gone from the trash shown or back among the
        // others.
        if (step.undo == Means::Keys) {
            ASSERT_TRUE(pressKeysIntoMainWindow({kControlKey, 'z'}));
        } else {
            ASSERT_TRUE(pressKeysIntoMainWindow({kAltKey, 'e'}));
            // Undo is the menu's first item, and the one the keys start on while it is enabled.
            ASSERT_NE(pressKeysIntoMenu({kReturnKey}), 0u);
        }
        EXPECT_TRUE(testsupport::spinUntil([&] { return yellowInTrash() == 0; }, 30000)) << logSoFar().data();
        const auto takenBack = [&] {
            return step.shown == ShownThen::Trash ? shownInWindow(kYellow).samples == 0
                                                  : windowShowsCells(true);
        };
        EXPECT_TRUE(testsupport::spinUntil(takenBack, 30000)) << logSoFar().data();

        // Redo moves it to the trash again, and Undo brings it back once more, in the same place.
        ASSERT_TRUE(pressKeysIntoMainWindow({kControlKey, kShiftKey, 'z'}));
        EXPECT_TRUE(testsupport::spinUntil([&] { return yellowInTrash() == 1; }, 30000)) << logSoFar().data();
        const auto trashedAgain = [&] {
            return step.shown == ShownThen::Trash ? inTrashView() : windowShowsCells(false);
        };
        EXPECT_TRUE(testsupport::spinUntil(trashedAgain, 30000)) << logSoFar().data();
        ASSERT_TRUE(pressKeysIntoMainWindow({kControlKey, 'z'}));
        ASSERT_TRUE(testsupport::spinUntil([&] { return yellowInTrash() == 0; }, 30000)) << logSoFar().data();
        EXPECT_EQ(libraryFaults().join(u'\n').toStdString(), "");

        // All Captures again for the next case.
        if (step.shown == ShownThen::Trash) {
            ASSERT_TRUE(clickWhenReady(allCapturesRow));
        }
    }

    ASSERT_TRUE(terminateRavik(60000)) << logSoFar().data();
    EXPECT_EQ(libraryFaults().join(u'\n').toStdString(), "");
}
