/*
 * Checks small pieces of the helper's interface on their own, with no link to a main application:
 * which dragged paths are accepted, a callout window that shows once, and the text field, title
 * cell and button. Each test builds its own objects and shares no state with the others. Since
 * real widgets are created and one is drawn, a GUI application object must exist before these
 * tests run.
 */
#include "Helper/CaptureAppDelegate.h"
#include "Helper/RKHelperWidgets.h"
#include "Helper/StatusSpotlightController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(HelperDrop, OnlyExistingFilesOfTheListedKindsAreAccepted)
{
    QTemporaryDir dir;
    // Creates an empty file, so a row that passes does so on its name and existence, not on its
    // contents.
    const auto file = [&dir](const char *name) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    };
    const auto folder = [&dir](const char *name) {
        QDir(dir.path()).mkdir(QString::fromUtf8(name));
        return dir.filePath(QString::fromUtf8(name));
    };
    // Building the array creates the files and folders, so they all exist before the first check.
    // Letter case is forgiven for a.Png and b.PNG but not for clip.MP4, and an empty list is
    // refused.
    const struct {
        QStringList paths;
        bool accepted;
    } cases[] = {
        {{folder("plain")}, false},
        {{folder("Shot.ravik")}, true},
        {{folder("Pictures.png")}, false}, // a folder must be a document package
        {{file("a.Png"), file("b.PNG")}, true},
        {{file("clip.MP4")}, false},
        {{file("clip.mp4")}, true},
        {{dir.filePath(QStringLiteral("gone.png"))}, false},
        {{}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CaptureAppDelegate::shouldAcceptDrag(c.paths), c.accepted)
            << c.paths.join(QLatin1Char(',')).toStdString();
}

TEST(HelperCallout, ShowsOnceWiderForLongerLanguagesAndClosesOnAClick)
{
    EXPECT_EQ(StatusSpotlightController::extraWidthForLanguage(QStringLiteral("fr")), 50);
    EXPECT_EQ(StatusSpotlightController::extraWidthForLanguage(QStringLiteral("de")), 20);
    EXPECT_EQ(StatusSpotlightController::extraWidthForLanguage(QStringLiteral("en")), 0);
    StatusSpotlightController callout;
    callout.showSpotlightAtPoint(QPoint(100, 20));
    EXPECT_TRUE(callout.wasShown());
    EXPECT_TRUE(callout.isVisible());
    EXPECT_EQ(callout.pos(), QPoint(100, 20));
    callout.showSpotlightAtPoint(QPoint(300, 20)); // each callout shows once
    EXPECT_EQ(callout.pos(), QPoint(100, 20));
    // The global point is the callout's position plus the local one: (100, 20) + (5, 15) = (105,
    // 35).
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 15), QPointF(105, 35), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&callout, &click);
    EXPECT_FALSE(callout.isVisible());
}

TEST(HelperWidgets, TextFieldShowsNothingForZero)
{
    RKCustomTextField field;
    field.setIntegerValue(0);
    EXPECT_TRUE(field.text().isEmpty());
    field.setIntegerValue(7);
    EXPECT_EQ(field.text(), QStringLiteral("7"));
    field.setInsertionPointColor(Qt::red);
    EXPECT_EQ(field.insertionPointColor(), QColor(Qt::red));
}

TEST(HelperWidgets, ColouredTitleFollowsTheEnabledStateAndEndsInAnEllipsis)
{
    RKColouredTextButtonCell cell(QStringLiteral("Start recording the whole screen now, please"));
    cell.setEnabledStateTextColor(Qt::white);
    cell.setDisabledStateTextColor(Qt::darkGray);
    // The title keeps its own 11 point font whatever font the widget is given.
    cell.setFont(QFont(QStringLiteral("DejaVu Serif"), 20));
    EXPECT_EQ(cell.titleFont().pointSizeF(), 11.0);
    EXPECT_EQ(cell.titleFont().family(), QStringLiteral("Lucida Grande"));
    EXPECT_TRUE(cell.drawnTitle(60).endsWith(QChar(0x2026)));
    EXPECT_EQ(cell.drawnTitle(2000), cell.text());

    cell.resize(200, 30);
    cell.setEnabled(false);
    const QImage disabled = cell.grab().toImage();
    bool foundDisabledColour = false;
    // Smoothed glyph edges blend with the background, so a single pixel of the exact disabled
    // colour is enough and ends the search.
    for (int y = 0; y < disabled.height() && !foundDisabledColour; ++y)
        for (int x = 0; x < disabled.width() && !foundDisabledColour; ++x)
            foundDisabledColour = QColor(disabled.pixel(x, y)) == QColor(Qt::darkGray);
    EXPECT_TRUE(foundDisabledColour);

    RKCustomButton button(QStringLiteral("OK"));
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(Qt::white));
}
