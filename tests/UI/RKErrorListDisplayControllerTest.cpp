/*
 * Checks the window that lists problems, in its plain form and in the form that shows components
 * with their locations. Problems go in as an array of maps; the tests then read the result back
 * through the table's model, the column and row sizes, and the label with the count. The plain
 * controller serves as the baseline for the column widths and for the disclosure button, which
 * resizes the window as it shows or hides the table. The last test runs the window modally.
 */
#include "UI/RKErrorListDisplayController.h"
#include "Global Declarations/RKUtilities.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QVariantMap component(const QString &name, const QString &location)
{
    return {{QStringLiteral("ErrorTitle"), name}, {QStringLiteral("ErrorDescription"), location}};
}

} // namespace

TEST(RKErrorListDisplayController, TheListShowsNamesAndLocationsUnderTheirTitlesAtOnce)
{
    RKErrorListDisplayController list;
    list.setErrorDetailsArray({component(QStringLiteral("Codec"), QStringLiteral("/opt/codec.component")),
                               component(QStringLiteral("Grabber"), QStringLiteral("/usr/lib/grabber"))});
    QTableView *table = list.errorDetailsTableView();
    QAbstractItemModel *model = table->model();

    // No click has happened yet: this controller starts with its table open, while the plain one
    // starts at kNeverShown.
    EXPECT_EQ(list.disclosureState(), RKPublishErrorDisplayController::kShown);
    EXPECT_TRUE(list.tableDisclosureButton()->isChecked());
    EXPECT_FALSE(table->isHidden());
    EXPECT_FALSE(table->horizontalHeader()->isHidden());
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Component"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Location"));
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("Grabber"));
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("/usr/lib/grabber"));
    EXPECT_EQ(list.totalNumberOfProblemsString()->text(), QStringLiteral("2 problems"));
}

TEST(RKErrorListDisplayController, TheNameColumnTakesItsWidthFromTheLocationsSoTheTableKeepsItsWidth)
{
    RKPublishErrorDisplayController plain;
    RKErrorListDisplayController list;
    const QTableView *before = plain.errorDetailsTableView();
    const QTableView *after = list.errorDetailsTableView();
    EXPECT_EQ(after->columnWidth(0), 100);
    // Equal sums mean that whatever the name column gains or loses against the plain controller is
    // made up by the location column.
    EXPECT_EQ(after->columnWidth(0) + after->columnWidth(1), before->columnWidth(0) + before->columnWidth(1));
}

TEST(RKErrorListDisplayController, ARowIsAsHighAsItsWrappedLocationAndTenPointsMore)
{
    const QString longPath = QStringLiteral("/a/very/long/folder/name/that/cannot/fit/on/one/line/of/the/"
                                            "location/column/at/all/Codec.component");
    RKErrorListDisplayController list;
    list.setErrorDetailsArray(
        {component(QStringLiteral("Codec"), longPath), component(QStringLiteral("Empty"), QString())});
    const QFont font = QApplication::font();
    // The text is measured 10 narrower than its column, and 10 is added to the height as well.
    // Measuring with the full column width could give fewer lines and so a row that is too low.
    const double width = list.errorDetailsTableView()->columnWidth(1) - 10.0;
    EXPECT_DOUBLE_EQ(list.heightOfRow(0), heightForStringDrawing(longPath, font, width) + 10.0);
    EXPECT_GT(list.heightOfRow(0), list.heightOfRow(1));
    // An empty location still gets a row of one font size plus 10, for example 10 + 10 = 20 with a
    // 10 point font.
    EXPECT_DOUBLE_EQ(list.heightOfRow(1), font.pointSizeF() + 10.0);
    // The table takes whole pixels, so the height is rounded up; rounding down could cut off part
    // of the last line.
    EXPECT_EQ(list.errorDetailsTableView()->rowHeight(0), int(std::ceil(list.heightOfRow(0))));
}

TEST(RKErrorListDisplayController, TheDisclosureGrowsTheWindowDownwardsAndShrinksItBack)
{
    RKPublishErrorDisplayController display;
    QDialog *window = display.errorDetailsWindow();
    window->show();
    // Taken after showing the window and before the first click, as each later height is compared
    // with this one.
    const QRect closed = window->geometry();
    const int grow = display.errorDetailsTableView()->height() + 20;
    const struct {
        RKPublishErrorDisplayController::DisclosureState state;
        int height;
        // Opening a second time must give the same height as the first. If closing took off less
        // than opening added, the window would grow with each round, and the third step would
        // catch it.
        bool tableShown;
    } steps[] = {{RKPublishErrorDisplayController::kShown, closed.height() + grow, true},
                 {RKPublishErrorDisplayController::kHiddenAgain, closed.height(), false},
                 {RKPublishErrorDisplayController::kShown, closed.height() + grow, true}};
    // This state holds only before the first click. Closing the table later gives kHiddenAgain, so
    // the two hidden states can be told apart.
    EXPECT_EQ(display.disclosureState(), RKPublishErrorDisplayController::kNeverShown);
    for (const auto &step : steps) {
        display.tableDisclosureButton()->click();
        EXPECT_EQ(display.disclosureState(), step.state);
        // A fixed top edge together with the new height shows that the window grows at its bottom.
        EXPECT_EQ(window->geometry().top(), closed.top());
        EXPECT_EQ(window->geometry().height(), step.height);
        EXPECT_EQ(!display.errorDetailsTableView()->isHidden(), step.tableShown);
    }
}

TEST(RKErrorListDisplayController, OneProblemIsCountedInTheSingular)
{
    RKErrorListDisplayController list;
    list.setErrorDetailsArray({component(QStringLiteral("Codec"), QStringLiteral("/opt/codec"))});
    EXPECT_EQ(list.totalNumberOfProblemsString()->text(), QStringLiteral("1 problem"));
}

TEST(RKErrorListDisplayController, TitlesWithMarkupAreShownLiterallyAndOKEndsTheModalRun)
{
    RKErrorListDisplayController list;
    list.customizeErrorTitlestring(QStringLiteral("<b>%1</b>"));
    EXPECT_EQ(list.errorTitleView()->textFormat(), Qt::PlainText);
    EXPECT_EQ(list.errorTitleView()->text(), QStringLiteral("<b>%1</b>"));
    EXPECT_TRUE(list.errorTitleView()->font().bold());

    // Queued before runModal because that call does not return until the window is closed; the
    // timer fires in its event loop. With the list as context object, the callback cannot run once
    // the list is gone.
    QTimer::singleShot(0, &list, [&list] { list.OK(); });
    list.runModal();
    EXPECT_EQ(list.errorDetailsWindow()->result(), QDialog::Accepted);
    EXPECT_FALSE(list.errorDetailsWindow()->isVisible());
}
