/*
 * Checks how a table draws its selected row and how it passes on the text typed into a cell. The
 * first test renders the viewport and samples a pixel near the top of the selected row, once with
 * the focus in the table and once with it in a line edit beside it. The second opens the cell's
 * editor and sends it key events, with a recorder as the controller. The last checks a plain
 * rectangle calculation.
 */
#include "UI/RKCustomTableViewSelection.h"
#include "UI/RKCustomCell.h"
#include "WidgetTestSupport.h"

#include <QLineEdit>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {

struct NameRecorder : RKCustomTableViewSelectionController {
    QStringList names;
    void accountNameChangedNotification(const QString &text) override { names << text; }
};

const QColor kActiveBegin(61, 147, 220), kActiveEnd(1, 84, 177);
const QColor kInactiveBegin(181, 181, 181), kInactiveEnd(137, 137, 137);

} // namespace

TEST(RKCustomTableViewSelection, TheSelectedRowShowsTheActiveGradientOnlyWhileTheTableHasTheFocus)
{
    QWidget window;
    window.resize(300, 200);
    auto *table = new RKCustomTableViewSelection(&window);
    table->setGeometry(0, 0, 300, 150);
    auto *other = new QLineEdit(&window);
    other->setGeometry(0, 160, 100, 20);
    QStandardItemModel model(3, 1);
    for (int row = 0; row < 3; ++row)
        model.setItem(row, new QStandardItem(QStringLiteral("account %1").arg(row)));
    table->setModel(&model);
    table->setActiveGradientBeginningColor(kActiveBegin, kActiveEnd);
    table->setInActiveGradientBeginningColor(kInactiveBegin, kInactiveEnd);
    table->selectRow(1);
    ASSERT_TRUE(widgettest::activate(window));
    table->setFocus();
    // Focus may arrive only after events are processed, and the gradient depends on it, so the row
    // must not be rendered before this.
    ASSERT_TRUE(testsupport::spinUntil([&] { return table->hasFocus(); }));
    const QRect row = table->visualRect(model.index(1, 0));
    auto colourAtTop = [&] {
        return widgettest::render(*table->viewport()).pixelColor(row.left() + 10, row.top() + 1);
    };
    // The sample lies one pixel below the row's top, where the gradient may already have moved a
    // little, hence the tolerance. The two beginning colours differ by 120 + 39 = 159 in this
    // measure, so they cannot be confused.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.blue() - b.blue()) < 24;
    };
    EXPECT_TRUE(near(colourAtTop(), kActiveBegin)) << colourAtTop().name().toStdString();
    other->setFocus();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !table->hasFocus(); }));
    EXPECT_TRUE(near(colourAtTop(), kInactiveBegin)) << colourAtTop().name().toStdString();
}

TEST(RKCustomTableViewSelection, EachChangeTypedIntoACellReachesTheController)
{
    QWidget window;
    auto *table = new RKCustomTableViewSelection(&window);
    table->resize(300, 150);
    QStandardItemModel model(1, 1);
    model.setItem(0, new QStandardItem(QStringLiteral("me")));
    table->setModel(&model);
    NameRecorder recorder;
    table->setController(&recorder);
    ASSERT_TRUE(widgettest::activate(window));
    table->edit(model.index(0, 0));
    auto *editor = table->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    const QRect cell = table->visualRect(model.index(0, 0));
    EXPECT_EQ(editor->geometry().topLeft(), cell.topLeft() + QPoint(3, 6));
    EXPECT_EQ(editor->width(), cell.width() - 7);
    // With the old text selected the first key replaces it, giving "a" and then "ab". Otherwise
    // the typed letters would be added to "me".
    editor->selectAll();
    for (const QString &key : {QStringLiteral("a"), QStringLiteral("b")}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(editor, &press);
    }
    EXPECT_EQ(recorder.names, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
}

TEST(RKCustomCell, TheTextStartsRightOfTheIconAndIsCentredInTheRow)
{
    // Vertically, (30 - 14) / 2 = 8 is left above the text, so it starts at 20 + 8 = 28.
    EXPECT_EQ(RKCustomCell::textFrame(QRectF(0, 20, 200, 30), 14), QRectF(38, 28, 188, 14));
}
