/*
 * Checks a list model that shows one collection of the organizer from its own snapshot of document
 * keys. Changes reach the database and the organizer first, and the snapshot follows when the
 * model is told to synchronize or reload, which the tests observe through row signals. Documents
 * read for display belong to the model until one is asked for as kept, when the organizer's object
 * takes over. Many row numbers below rest on the newest document being listed first.
 */
#include "BrowserFixture.h"

#include "Document/RKDocument.h"
#include "Library/Views/RKBrowserModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

class BrowserModel : public BrowserFixture {
protected:
    // Reads the names through data(), as a view would, so they come from the snapshot and not from
    // the organizer.
    QStringList shownNames(const RKBrowserModel &model) const
    {
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names.append(model.data(model.index(row)).toString());
        return names;
    }
};

} // namespace

TEST_F(BrowserModel, AnswersFromItsSnapshotUntilToldAndNamesEachRowsDocument)
{
    documents({"a", "b", "c"});
    RKBrowserModel model(mOrganizer);
    // Checks the model's signals and indexes against Qt's rules while the test runs, and aborts at
    // the first breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setCollectionKey(mLibraryKey);
    EXPECT_EQ(shownNames(model), (QStringList{"c", "b", "a"}));

    // The library grew, but no view has been told: the count stays what the views last heard.
    documents({"d"});
    // Has the organizer count the grown collection, so the 3 below shows the model holding on to
    // its snapshot while the organizer is asked about four documents.
    mOrganizer->numberOfDocumentsFromCollectionForKey(mLibraryKey);
    EXPECT_EQ(model.rowCount(), 3);
    model.synchronize();
    EXPECT_EQ(shownNames(model), (QStringList{"d", "c", "b", "a"}));
    EXPECT_EQ(model.rowOfKey(model.keyAt(2)), 2);
    EXPECT_EQ(model.rowOfKey(QStringLiteral("Document404")), -1);
}

// How the snapshot follows the collection: plain insertions and removals as such (counted in runs of
// rows), anything else a reset. The collection lists the newest first, k5 to k0.
TEST_F(BrowserModel, FollowsChangesWithInsertionsRemovalsOrAReset)
{
    // The numbers in before and after are positions in keys, where a higher one is a newer
    // document. The last three fields are the signals expected, counted by run and not by row.
    struct Case {
        const char *name;
        QList<int> before;
        QList<int> after;
        bool flipOrder;
        int insertedRuns, removedRuns, resets;
    };
    // For "three in between" the list goes from 5 3 1 to 5 4 3 2 1 0, so 4, 2 and 0 each arrive as
    // a run. For "three runs taken" it goes from 5 4 3 2 1 0 to 4 1, losing 5, then 3 and 2
    // together, then 0.
    const QList<Case> cases{
        {"one newest", {1, 2, 3}, {1, 2, 3, 4}, false, 1, 0, 0},
        {"three in between", {1, 3, 5}, {0, 1, 2, 3, 4, 5}, false, 3, 0, 0},
        {"one from the middle", {0, 1, 2, 3}, {0, 2, 3}, false, 0, 1, 0},
        {"three runs taken", {0, 1, 2, 3, 4, 5}, {1, 4}, false, 0, 3, 0},
        {"all gone", {0, 1}, {}, false, 0, 1, 0},
        {"one in, one out", {0, 1, 2}, {0, 2, 3}, false, 0, 0, 1},
        {"reordered", {0, 1, 2}, {0, 1, 2}, true, 0, 0, 1},
    };
    const QStringList keys = documents({"k0", "k1", "k2", "k3", "k4", "k5"});
    auto collection = mOrganizer->collectionForKey(mPlainKey);
    ASSERT_TRUE(collection);
    // Empties both the relation table and the collection object, so members of the previous fill
    // cannot linger in either.
    const auto fill = [&](const QList<int> &members) {
        mDatabase->executeSQLQuery(QStringLiteral("DELETE FROM CollectionDocRelation"));
        collection->deleteAllDocuments();
        for (const int key : members)
            collection->addDocumentForKey(keys[key]);
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A case with flipOrder leaves 25 behind, so each case starts by setting the order again.
        mOrganizer->updateOrderInfoForTag(26);
        fill(test.before);
        RKBrowserModel model(mOrganizer);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setCollectionKey(mPlainKey);
        ASSERT_EQ(model.rowCount(), test.before.size());

        fill(test.after);
        if (test.flipOrder)
            mOrganizer->updateOrderInfoForTag(25);
        // The spies are made after setCollectionKey, so the first filling of the model is not
        // counted.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.synchronize();
        mOrganizer->numberOfDocumentsFromCollectionForKey(mPlainKey);
        EXPECT_EQ(model.keys(), collection->documentKeys());
        EXPECT_EQ(int(inserted.size()), test.insertedRuns);
        EXPECT_EQ(int(removed.size()), test.removedRuns);
        EXPECT_EQ(int(resets.size()), test.resets);
        // Keys must lead back to their new rows after the insertions and removals have shifted
        // them.
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.rowOfKey(model.keyAt(row)), row);
    }
    // The organizer is shared, so the order is put back for the tests that follow.
    mOrganizer->updateOrderInfoForTag(26);
}

TEST_F(BrowserModel, TitlesAreEditableEverywhereButInTheTrash)
{
    documents({"a"});
    RKBrowserModel model(mOrganizer);
    model.setCollectionKey(mLibraryKey);
    EXPECT_TRUE(model.flags(model.index(0)) & Qt::ItemIsEditable);
    // Takes away editing alone; the row can still be selected.
    model.setEditable(false);
    EXPECT_FALSE(model.flags(model.index(0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0)) & Qt::ItemIsSelectable);
}

TEST_F(BrowserModel, AChangedDocumentRepaintsOnlyItsRow)
{
    const QStringList keys = documents({"a", "b", "c"});
    RKBrowserModel model(mOrganizer);
    model.setCollectionKey(mLibraryKey);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // keys[0] is the oldest of three documents and so sits in row 2. The unknown key that follows
    // must send no signal, which leaves exactly one.
    model.documentChanged(keys[0]);
    model.documentChanged(QStringLiteral("Document404"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 2);
    EXPECT_EQ(changed.first().at(1).toModelIndex().row(), 2);
}

// Cells scrolled past leave nothing in the organizer; the document made active is the organizer's own,
// and the cell shows that one from then on.
TEST_F(BrowserModel, ShownDocumentsStayTheViewsAndTheEditedOneIsTheOrganizers)
{
    const QStringList keys = documents({"a", "b"});
    RKBrowserModel model(mOrganizer);
    model.setCollectionKey(mLibraryKey);
    model.prefetchRows(0, 1);
    // Row 1 is the older document, keys[0].
    const auto shown = model.documentAt(1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->documentKey(), keys[0]);
    EXPECT_EQ(mOrganizer->keptDocumentForKey(keys[0]), nullptr);
    EXPECT_EQ(model.documentAt(1), shown);

    // From here on the model, the organizer's lookup by key and its lookup by index have to hand
    // out the same object.
    const auto kept = model.keptDocumentAt(1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(mOrganizer->keptDocumentForKey(keys[0]), kept);
    EXPECT_EQ(mOrganizer->documentAtIndex(1, mLibraryKey), kept);
    EXPECT_EQ(model.documentAt(1), kept);
}

// A reload that only brings another list (a search's next letter) keeps the documents read to be shown;
// once the library wrote anything, a reload reads them again.
TEST_F(BrowserModel, ShownDocumentsAreReadAgainOnlyAfterTheLibraryWrote)
{
    const QStringList keys = documents({"a", "b", "c"});
    auto collection = mOrganizer->collectionForKey(mPlainKey);
    ASSERT_TRUE(collection);
    collection->addDocumentForKey(keys[0]);
    RKBrowserModel model(mOrganizer);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setCollectionKey(mLibraryKey);
    model.prefetchRows(0, 2);
    const auto shown = model.documentAt(2);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->documentKey(), keys[0]);

    // Nothing was written since the documents were read, so the same object must survive this
    // reload and the change of collection after it, though its row moves from 2 to 0.
    model.reloadData();
    EXPECT_EQ(model.documentAt(2), shown);
    model.setCollectionKey(mPlainKey);
    ASSERT_EQ(model.keyAt(0), keys[0]);
    EXPECT_EQ(model.documentAt(0), shown);

    // The rename is a write by the library, so the next reload has to replace the object, or the
    // row would go on showing the old name.
    ASSERT_EQ(mOrganizer->updateDocumentName(QStringLiteral("renamed"), keys[0]), 101);
    model.reloadData();
    EXPECT_NE(model.documentAt(0), shown);
    EXPECT_EQ(shownNames(model), QStringList{"renamed"});
}
