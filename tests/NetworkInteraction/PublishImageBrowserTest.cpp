// The folder services' publish sheets show the items in a browser where the person removes and reorders
// them; the publish takes them in the browser's order.
#include "NetworkInteraction/RKBatchRequest.h"
#include "NetworkInteraction/RKEvernoteCustomPublishUIController.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKPublishImageBrowser.h"

#include <QDialog>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The ids run from doc-1 to doc-5. The digit behind the four-character prefix is what orderOf
// reads back, so the expected orders can be written as short lists of numbers.
QList<QVariantMap> fiveItems()
{
    QList<QVariantMap> items;
    for (int n = 1; n <= 5; ++n)
        items.append({{kPublishDocument, QStringLiteral("doc-%1").arg(n)},
                      {kPublishImageName, QStringLiteral("Item %1").arg(n)}});
    return items;
}

// mid(4) drops the "doc-" in front, so "doc-3" is read as "3".
QStringList orderOf(const QList<QVariantMap> &items)
{
    QStringList order;
    for (const QVariantMap &item : items)
        order.append(item.value(kPublishDocument).toString().mid(4));
    return order;
}

TEST(PublishImageBrowserTest, MovedItemsKeepTheirOrderInFrontOfTheItemAtTheDestination)
{
    struct Case {
        const char *name;
        QList<int> indexes;
        int destination;
        QStringList order;
    };
    // A destination counts places in the list as it was before the move. With {0} and 3, item 1
    // lands in front of item 4, which gives 2 3 1 4 5; counted after taking item 1 out, it would
    // land behind item 4. A destination past the end, such as 99, puts the items last.
    const Case cases[] = {
        {"second and fourth to the front", {1, 3}, 0, {"2", "4", "1", "3", "5"}},
        {"given out of order", {3, 1}, 0, {"2", "4", "1", "3", "5"}},
        {"first and second to the end", {0, 1}, 5, {"3", "4", "5", "1", "2"}},
        {"first in front of the fourth", {0}, 3, {"2", "3", "1", "4", "5"}},
        {"fifth in front of the second", {4}, 1, {"1", "5", "2", "3", "4"}},
        {"onto itself", {2}, 2, {"1", "2", "3", "4", "5"}},
        {"past the end", {0}, 99, {"2", "3", "4", "5", "1"}},
    };
    for (const Case &c : cases) {
        // moveItems changes the list in place, so each case needs a fresh one.
        QList<QVariantMap> items = fiveItems();
        RKPublishImageBrowser::moveItems(items, c.indexes, c.destination);
        EXPECT_EQ(orderOf(items), c.order) << c.name;
    }
}

class PublishImageBrowserSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The items go in before reloadData, which brings the browser's model up to the five rows
        // the tests count on.
        mSheet.setPublishItems(fiveItems());
        mBrowser = mSheet.browserView();
        // A fatal failure in SetUp keeps the test body from running, so the bodies use mBrowser
        // without checking it.
        ASSERT_NE(mBrowser, nullptr);
        mBrowser->reloadData();
    }
    // Select without a clearing flag adds to the selection. The old one is therefore cleared once,
    // before the loop; clearing on each row would leave just the last.
    void select(std::initializer_list<int> rows)
    {
        mBrowser->selectionModel()->clearSelection();
        for (const int row : rows)
            mBrowser->selectionModel()->select(mBrowser->model()->index(row, 0), QItemSelectionModel::Select);
    }

    RKGoogleDriveCustomPublishUIController mSheet;
    RKPublishImageBrowser *mBrowser = nullptr;
};

TEST_F(PublishImageBrowserSheet, RemovedItemsAreNotPublishedAndMovedOnesGoInTheirNewPlace)
{
    EXPECT_EQ(mBrowser->model()->rowCount(), 5);
    // Delete takes the second and the fourth out of the publish.
    select({1, 3});
    QTest::keyClick(mBrowser, Qt::Key_Delete);
    EXPECT_EQ(orderOf(mSheet.getPublishImageList()), (QStringList{"1", "3", "5"}));
    EXPECT_EQ(mBrowser->model()->rowCount(), 3);
    // Ctrl+Right moves the chosen one behind the next, Ctrl+Left in front of the one before.
    select({0});
    QTest::keyClick(mBrowser, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(orderOf(mSheet.getPublishImageList()), (QStringList{"3", "1", "5"}));
    // The selection has to follow the moved item, because the next key press acts on whatever is
    // selected. Had it stayed on row 0, the second Ctrl+Right would move item 3 and give 1 3 5
    // instead of 3 5 1.
    EXPECT_EQ(mBrowser->selectedIndexes_(), QList<int>{1});
    QTest::keyClick(mBrowser, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(orderOf(mSheet.getPublishImageList()), (QStringList{"3", "5", "1"}));
    // At the end already: it stays.
    QTest::keyClick(mBrowser, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(orderOf(mSheet.getPublishImageList()), (QStringList{"3", "5", "1"}));
    QTest::keyClick(mBrowser, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(orderOf(mSheet.getPublishImageList()), (QStringList{"3", "1", "5"}));
    // Backspace removes too; the last item can go, and the sheet then publishes nothing.
    select({0, 1, 2});
    QTest::keyClick(mBrowser, Qt::Key_Backspace);
    EXPECT_TRUE(mSheet.getPublishImageList().isEmpty());
}

TEST(PublishImageBrowserKeys, ReturnAndEnterGoToTheSheetsDefaultButtonAndTheBrowsersOwnKeysDoNot)
{
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool publishes;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, true},
        {"Enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, false},
        {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier, false},
        {"Right", Qt::Key_Right, Qt::NoModifier, false},
        {"a letter", Qt::Key_A, Qt::NoModifier, false},
    };
    // Every case builds its own dialog, items and counter, so a Delete or a move in one case
    // cannot change the next.
    for (const Case &c : cases) {
        QDialog sheet;
        QList<QVariantMap> items = fiveItems();
        auto *browser =
            new RKPublishImageBrowser({[&items]() -> const QList<QVariantMap> & { return items; },
                                       [&items](const QList<int> &rows) {
                                           // Working from the last row down keeps the remaining
                                           // indexes valid, given rows in ascending order: for {1,
                                           // 3} row 3 goes first, and row 1 still names the same
                                           // item.
                                           for (auto row = rows.crbegin(); row != rows.crend(); ++row)
                                               items.removeAt(*row);
                                       },
                                       [&items](const QList<int> &rows, int destination) {
                                           RKPublishImageBrowser::moveItems(items, rows, destination);
                                       }},
                                      &sheet);
        auto *publish = new QPushButton(QStringLiteral("Publish"), &sheet);
        // The dialog clicks its default button only if the key reaches it, so this shows whether
        // the browser lets Return and Enter through.
        publish->setDefault(true);
        auto *layout = new QVBoxLayout(&sheet);
        layout->addWidget(browser);
        layout->addWidget(publish);
        int published = 0;
        QObject::connect(publish, &QPushButton::clicked, [&published] { ++published; });
        // QDialog clicks a default button on Return only while that button is visible, so the
        // sheet has to be shown.
        sheet.show();
        browser->reloadData();
        // The second item is current, which gives the keys an item to act on, with a neighbour on
        // both sides.
        browser->setCurrentIndex(browser->model()->index(1, 0));
        browser->setFocus();
        QTest::keyClick(browser, c.key, c.modifiers);
        EXPECT_EQ(published, c.publishes ? 1 : 0) << c.name;
    }
}

TEST_F(PublishImageBrowserSheet, ADragOfTwoItemsToTheFrontPutsThemThereInTheirOrder)
{
    QAbstractItemModel *model = mBrowser->model();
    // The rows are handed over as 3, 1 on purpose: the drop has to put them down in list order, 2
    // before 4, and not in the order they were picked up.
    std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(3, 0), model->index(1, 0)}));
    ASSERT_TRUE(dragged);
    model->dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {});
    EXPECT_EQ(orderOf(mSheet.getPublishImageList()), (QStringList{"2", "4", "1", "3", "5"}));
    // What another program drops, or rows that are not there, change nothing.
    QMimeData foreign;
    foreign.setText(QStringLiteral("1"));
    EXPECT_FALSE(model->dropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
    QMimeData bogus;
    QByteArray rows;
    // The payload is a stream of qint32 row numbers. Row 9 does not exist among five items, so the
    // drop is refused although its format is the browser's own.
    QDataStream(&rows, QIODevice::WriteOnly) << qint32(9);
    bogus.setData(QStringLiteral("application/x-ravik-publish-rows"), rows);
    EXPECT_FALSE(model->dropMimeData(&bogus, Qt::MoveAction, 0, 0, {}));
    // The order is still the one the first drop left, so neither refused drop moved anything
    // before returning false.
    EXPECT_EQ(orderOf(mSheet.getPublishImageList()), (QStringList{"2", "4", "1", "3", "5"}));
}

} // namespace
