/*
 * Checks what taking documents out of a collection does to their database rows, packages,
 * memberships and undo history, which depends on the collection the deletion starts from. The
 * fixture writes four collections, lets the organizer load them and then records the history
 * notifications. Tests add documents, delete them by index and read the outcome back from the
 * collection listings, the trash state in the row, the last notification and, for permanent
 * removal, the disk. An index refers to a position in the listed order, so a collection is listed
 * before a test deletes from it by index.
 */
#include "support/Library/OrganizerFixture.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Engine/RKUndoManager.h"
#include "Library/RKDatabaseKeys.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// Builds a rule set with a single filter. The option goes in when it is zero or more, so
// rulesFor(11) gives a rule without kSmartOption, while rulesFor(13, 1) stores 1 there.
QVariantMap rulesFor(int field, int option = -1)
{
    QVariantMap rule{{kSmartFilter, field}};
    if (option >= 0)
        rule.insert(kSmartOption, option);
    return {{kSmartFilterSelection, 1}, {kSmartFilterList, QVariantList{rule}}};
}

// A library with the library, trash, a smart collection of movies and a plain collection, and documents
// whose packages exist on disk.
class OrganizerDeletion : public OrganizerFixture {
protected:
    void SetUp() override
    {
        OrganizerFixture::SetUp();
        // A fatal failure inside the base set-up ends just that function, not this one. Without
        // this check the rows below would be added to a half-built fixture.
        ASSERT_FALSE(HasFatalFailure());
        mLibraryKey = collection(QStringLiteral("Library"), RKCollection::kLibrary, rulesFor(11));
        mTrashKey = collection(QStringLiteral("Trash"), RKCollection::kTrash, rulesFor(10));
        mMoviesKey = collection(QStringLiteral("Movies"), RKCollection::kSmart, rulesFor(13, 1));
        mPlainKey = collection(QStringLiteral("Trip"), RKCollection::kPlain, {});
        mOrganizer->resetLibraryState();
        // Loading comes after the four rows are written, because listed() looks the collections up
        // in the organizer by key.
        ASSERT_TRUE(mOrganizer->loadData());
        // Empties the undo stack so that canUndo() and undo() in a test concern the test's own
        // steps.
        mOrganizer->undoManager()->removeAllActions();
        // Registered at the end of set-up, so mHistory starts with the first update a test causes.
        mObserver = platform::NotificationCenter::defaultCenter().addObserver(
            kHistoryUpdatedNotificationKey, nullptr,
            [this](const platform::Notification &notification) { mHistory.append(notification.userInfo); });
    }

    void TearDown() override
    {
        // The callback appends to a member of this fixture, so it has to be unregistered before
        // the fixture goes away.
        platform::NotificationCenter::defaultCenter().removeObserver(mObserver);
        mOrganizer->undoManager()->removeAllActions();
        OrganizerFixture::TearDown();
    }

    QString collection(const QString &name, int type, const QVariantMap &rules)
    {
        return addCollectionRow(name, type, rules);
    }

    // Returns the keys in the order of the names: keys[0] belongs to the first name. Listings run
    // the other way, newest first, so the last name has index 0.
    QStringList documents(const QStringList &names, int mediaType = 0)
    {
        return addDocumentRows(names, mediaType);
    }

    // The count itself is dropped. The call is made for its effect on the collection, whose key
    // list is read right after it. The key must belong to a collection the organizer has, since
    // the pointer is used directly.
    QStringList listed(const QString &collectionKey)
    {
        mOrganizer->numberOfDocumentsFromCollectionForKey(collectionKey);
        return mOrganizer->collectionForKey(collectionKey)->documentKeys();
    }

    // Reads the row in the database, not a document object: 1 means in the trash, 0 not in the
    // trash, and -1 that no row could be read. Tests take -1 as the sign of permanent removal.
    int trashState(const QString &key)
    {
        QVariantMap row;
        return mDatabase->readDocumentInfo(row, key) ? row.value(kDocumentState).toInt() : -1;
    }

    // With nothing recorded this gives an empty map, as last() must not be called on an empty
    // list. A missing state then reads as 0, which matches neither the 1 nor the 2 that tests
    // expect.
    QVariantMap lastHistory() const { return mHistory.isEmpty() ? QVariantMap() : mHistory.last(); }

    QString mLibraryKey, mTrashKey, mMoviesKey, mPlainKey;
    platform::ObserverToken mObserver{};
    // The userInfo of the history updates in order of arrival, so the last entry belongs to the
    // latest step.
    QList<QVariantMap> mHistory;
};

} // namespace

// Follows one deletion through undo, redo and a second undo. The trash state, the listing order
// and the notification have to agree along the way.
TEST_F(OrganizerDeletion, DeletingInTheLibraryMovesToTheTrashWithUndoAndRedo)
{
    const QStringList keys = documents({"a", "b", "c"});
    // Newest first: c, b, a.
    ASSERT_EQ(listed(mLibraryKey), (QStringList{keys[2], keys[1], keys[0]}));
    // In the listing c, b, a the indices 0 and 2 are c and a, so keys[2] and keys[0] move and
    // keys[1] stays. The tests take 101 as the code for success.
    ASSERT_EQ(mOrganizer->deleteDocumentAtIndices({0, 2}, mLibraryKey), 101);
    EXPECT_EQ(trashState(keys[2]), 1);
    EXPECT_EQ(trashState(keys[0]), 1);
    EXPECT_EQ(trashState(keys[1]), 0);
    // Compares the whole map, so an extra or missing entry fails as well. The redo flag is false
    // for a first deletion and turns true after the redo below.
    EXPECT_EQ(
        lastHistory(),
        (QVariantMap{{kDocumentUpdateState, 2}, {kRedoDocumentDelete, false}, {kDatabaseErrorState, 101}}));
    EXPECT_EQ(listed(mLibraryKey), QStringList{keys[1]});
    EXPECT_EQ(listed(mTrashKey).size(), 2);

    // Two documents were deleted in one call, and a single undo brings both back.
    mOrganizer->undoManager()->undo();
    EXPECT_EQ(trashState(keys[2]), 0);
    EXPECT_EQ(trashState(keys[0]), 0);
    EXPECT_EQ(lastHistory().value(kDocumentUpdateState).toInt(), 1);
    // Membership and order come back as they were.
    EXPECT_EQ(listed(mLibraryKey), (QStringList{keys[2], keys[1], keys[0]}));

    mOrganizer->undoManager()->redo();
    EXPECT_EQ(trashState(keys[2]), 1);
    EXPECT_EQ(trashState(keys[0]), 1);
    EXPECT_EQ(lastHistory().value(kDocumentUpdateState).toInt(), 2);
    EXPECT_TRUE(lastHistory().value(kRedoDocumentDelete).toBool());
    // Undoing again shows that the redo left a step of its own to reverse.
    mOrganizer->undoManager()->undo();
    EXPECT_EQ(listed(mLibraryKey), (QStringList{keys[2], keys[1], keys[0]}));
}

TEST_F(OrganizerDeletion, PlainCollectionsAndSearchesLoseOnlyMembership)
{
    const QStringList keys = documents({"a", "b"});
    ASSERT_EQ(mDatabase->addDocumentKeys(keys, mPlainKey), 101);
    ASSERT_EQ(listed(mPlainKey), (QStringList{keys[1], keys[0]}));
    // Index 0 is b, the newer document, so a remains a member. The trash state of b stays 0
    // because just the membership ends.
    ASSERT_EQ(mOrganizer->deleteDocumentAtIndices({0}, mPlainKey), 101);
    EXPECT_EQ(listed(mPlainKey), QStringList{keys[0]});
    EXPECT_EQ(trashState(keys[1]), 0);
    mOrganizer->undoManager()->undo();
    EXPECT_EQ(listed(mPlainKey), (QStringList{keys[1], keys[0]}));

    // A search over the plain collection: the document leaves the search and the collection.
    QVariantMap search{
        {kCollectionType, RKCollection::kSearch},
        {kSmartRules,
         QVariantMap{{kSmartFilterSelection, 0},
                     {kSmartFilterList,
                      QVariantList{QVariantMap{{kSmartFilter, 0}, {kSmartOption, 0}, {kSmartValue, "a"}}}},
                     {QStringLiteral("ParentCollectionKey"), mPlainKey}}}};
    // Success is 0 here, not 101. The map is also an output: the new collection's key is read from
    // it on the next line.
    ASSERT_EQ(mOrganizer->createCollectionWithInfo(search), 0);
    const QString searchKey = search.value(kCollectionKey).toString();
    // The filter value "a" matches the document a and not b, so index 0 of the search is keys[0].
    ASSERT_EQ(listed(searchKey), QStringList{keys[0]});
    ASSERT_EQ(mOrganizer->deleteDocumentAtIndices({0}, searchKey), 101);
    EXPECT_EQ(listed(mPlainKey), QStringList{keys[1]});
    EXPECT_TRUE(listed(searchKey).isEmpty());
    // One undo has to repair both listings, the plain collection and the search over it.
    mOrganizer->undoManager()->undo();
    EXPECT_EQ(listed(mPlainKey), (QStringList{keys[1], keys[0]}));
    EXPECT_EQ(listed(searchKey), QStringList{keys[0]});
}

TEST_F(OrganizerDeletion, DeletingInTheTrashOrASearchInItIsPermanent)
{
    const QStringList keys = documents({"gone", "also gone", "kept"});
    // Sets the trash state directly in the database instead of deleting through the organizer, so
    // no undo step exists beforehand and canUndo() below tells about the permanent deletion.
    ASSERT_EQ(mDatabase->writeDocumentState(true, keys), 101);
    ASSERT_EQ(listed(mTrashKey).size(), 3);
    // Looks the position up instead of assuming an order for the three trashed documents.
    const int index = int(mOrganizer->collectionForKey(mTrashKey)->indexOfDocumentForKey(keys[0]));
    ASSERT_EQ(mOrganizer->deleteDocumentAtIndices({index}, mTrashKey), 101);
    EXPECT_EQ(trashState(keys[0]), -1);
    EXPECT_FALSE(QFileInfo::exists(packagePath("gone")));
    EXPECT_FALSE(mOrganizer->undoManager()->canUndo());

    QVariantMap search{
        {kCollectionType, RKCollection::kSearch},
        {kSmartRules,
         QVariantMap{{kSmartFilterSelection, 0},
                     {kSmartFilterList,
                      QVariantList{QVariantMap{{kSmartFilter, 0}, {kSmartOption, 0}, {kSmartValue, "also"}}}},
                     {QStringLiteral("ParentCollectionKey"), mTrashKey}}}};
    ASSERT_EQ(mOrganizer->createCollectionWithInfo(search), 0);
    const QString searchKey = search.value(kCollectionKey).toString();
    // By now the document "gone" has been removed, and "kept" does not match the text "also",
    // which leaves keys[1] as the one hit.
    ASSERT_EQ(listed(searchKey), QStringList{keys[1]});
    ASSERT_EQ(mOrganizer->deleteDocumentAtIndices({0}, searchKey), 101);
    EXPECT_EQ(trashState(keys[1]), -1);
    EXPECT_FALSE(QFileInfo::exists(packagePath("also gone")));
    EXPECT_FALSE(mOrganizer->undoManager()->canUndo()) << "a permanent deletion registers no undo";
    EXPECT_EQ(listed(mTrashKey), QStringList{keys[2]});
    // The name is free again.
    EXPECT_EQ(mOrganizer->generateUniqueNameForDocumentGivenName(QStringLiteral("gone")),
              QStringLiteral("gone"));
}

// A smart collection lists what its rule matches, so there is no membership to take away: the
// document is still listed afterwards. The deletion is nevertheless announced with state 2 and can
// be undone.
TEST_F(OrganizerDeletion, SmartCollectionDeletionChangesNothingButIsAStep)
{
    // Media type 1 is what brings the document into the collection, whose rule was built with
    // rulesFor(13, 1).
    const QStringList keys = documents({"clip"}, 1);
    ASSERT_EQ(listed(mMoviesKey), keys);
    ASSERT_EQ(mOrganizer->deleteDocumentAtIndices({0}, mMoviesKey), 101);
    EXPECT_EQ(listed(mMoviesKey), keys);
    EXPECT_EQ(lastHistory().value(kDocumentUpdateState).toInt(), 2);
    EXPECT_TRUE(mOrganizer->undoManager()->canUndo());
}

TEST_F(OrganizerDeletion, MovingToTheTrashFromAnyCollectionWithUndo)
{
    const QStringList keys = documents({"a", "b"});
    ASSERT_EQ(mDatabase->addDocumentKeys(keys, mPlainKey), 101);
    ASSERT_EQ(listed(mPlainKey).size(), 2);
    // Unlike deleteDocumentAtIndices(), which just ends the membership in a plain collection, this
    // call trashes the documents from there too, so they leave the library listing as well.
    ASSERT_EQ(mOrganizer->optionDeleteDocumentAtIndices({0, 1}, mPlainKey), 101);
    EXPECT_TRUE(listed(mPlainKey).isEmpty());
    EXPECT_TRUE(listed(mLibraryKey).isEmpty());
    EXPECT_EQ(listed(mTrashKey).size(), 2);
    // The membership row stays: restored documents are members again.
    EXPECT_EQ(mOrganizer->restoreToOriginal(), 101);
    EXPECT_EQ(listed(mPlainKey).size(), 2);

    // Lists the library again before using an index. The order is b, a, so index 1 below is a,
    // which is keys[0].
    ASSERT_EQ(listed(mLibraryKey), (QStringList{keys[1], keys[0]}));
    ASSERT_EQ(mOrganizer->optionDeleteDocumentAtIndices({1}, mLibraryKey), 101);
    EXPECT_EQ(trashState(keys[0]), 1);
    mOrganizer->undoManager()->undo();
    EXPECT_EQ(trashState(keys[0]), 0);
    mOrganizer->undoManager()->redo();
    EXPECT_EQ(trashState(keys[0]), 1);
    EXPECT_TRUE(lastHistory().value(kRedoDocumentDelete).toBool());
}

// A trash move of several documents is not all or nothing. The outer two move, the refused one
// stays, and the returned code also appears in the notification.
TEST_F(OrganizerDeletion, AFailureIsReportedAndOnlyWhatMovedIsUndone)
{
    const QStringList keys = documents({"a", "b", "c"});
    ASSERT_EQ(listed(mLibraryKey).size(), 3);
    // The middle document's row refuses the change.
    const QByteArray trigger = "CREATE TRIGGER refuse BEFORE UPDATE OF DocumentIsInTrash ON Documents WHEN "
                               "old.DocumentKey = '" +
                               keys[1].toUtf8() + "' BEGIN SELECT RAISE(ABORT, 'refused'); END";
    ASSERT_EQ(executeAsAnotherProgram(trigger.constData()), SQLITE_OK);

    const int code = mOrganizer->optionDeleteDocumentAtIndices({0, 1, 2}, mLibraryKey);
    EXPECT_NE(code, 101);
    EXPECT_EQ(lastHistory().value(kDatabaseErrorState).toInt(), code);
    EXPECT_EQ(trashState(keys[0]), 1);
    EXPECT_EQ(trashState(keys[2]), 1);
    // The trigger is still in force during the undo and would refuse a change to the middle row.
    // The undo therefore has to work with the two documents that did move.
    mOrganizer->undoManager()->undo();
    EXPECT_EQ(trashState(keys[0]), 0);
    EXPECT_EQ(trashState(keys[2]), 0);
    EXPECT_EQ(trashState(keys[1]), 0);

    // The same for deletions in the library.
    const int deleted = mOrganizer->deleteDocumentAtIndices({0, 1, 2}, mLibraryKey);
    EXPECT_NE(deleted, 101);
    mOrganizer->undoManager()->undo();
    EXPECT_EQ(listed(mLibraryKey).size(), 3);
}

TEST_F(OrganizerDeletion, EmptyTrashRemovesRowsThenPackagesAndClearsUndo)
{
    const QStringList keys = documents({"x", "y", "z"});
    ASSERT_EQ(listed(mLibraryKey).size(), 3);
    // The listing is z, y, x, so indices 0 and 1 trash z and y. The document x stays in the
    // library to show that emptying leaves it alone.
    ASSERT_EQ(mOrganizer->optionDeleteDocumentAtIndices({0, 1}, mLibraryKey), 101);
    // Makes sure there is a step to lose; otherwise the later check that undo is cleared would
    // prove nothing.
    ASSERT_TRUE(mOrganizer->undoManager()->canUndo());
    // One package is gone already: its row goes all the same.
    ASSERT_TRUE(QDir(packagePath("z")).removeRecursively());
    ASSERT_EQ(listed(mTrashKey).size(), 2);
    EXPECT_EQ(mOrganizer->emptyTrash(), 101);
    EXPECT_EQ(trashState(keys[2]), -1);
    EXPECT_EQ(trashState(keys[1]), -1);
    EXPECT_EQ(trashState(keys[0]), 0);
    EXPECT_FALSE(QFileInfo::exists(packagePath("y")));
    EXPECT_TRUE(QFileInfo::exists(packagePath("x")));
    EXPECT_FALSE(mOrganizer->undoManager()->canUndo());
    EXPECT_FALSE(mOrganizer->areDocumentsInTrash());
    // Nothing half-removed is left beside the packages.
    EXPECT_EQ(QDir(mLibrary + QStringLiteral("/Images"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("x.ravik")});

    // A database that refuses the deletion keeps every package.
    const QStringList more = documents({"w"});
    ASSERT_EQ(mDatabase->writeDocumentState(true, more[0]), 101);
    ASSERT_EQ(listed(mTrashKey).size(), 1);
    // With the database closed the rows cannot be removed. Since rows go before packages, the
    // package of w must still be there. This comes last because the helpers above need an open
    // database.
    mDatabase->closeDatabase();
    EXPECT_NE(mOrganizer->emptyTrash(), 101);
    EXPECT_TRUE(QFileInfo::exists(packagePath("w")));
}

TEST_F(OrganizerDeletion, DeletingSelectedTrashedDocuments)
{
    const QStringList keys = documents({"p", "q"});
    ASSERT_EQ(mDatabase->writeDocumentState(true, keys), 101);
    ASSERT_EQ(listed(mTrashKey).size(), 2);
    // This deletion takes document objects instead of indices, so the object is fetched by key and
    // no listing position matters.
    const auto document = mOrganizer->documentForKey(keys[0]);
    ASSERT_EQ(mOrganizer->deleteSelectedDocuments({document}), 101);
    EXPECT_EQ(trashState(keys[0]), -1);
    EXPECT_FALSE(QFileInfo::exists(packagePath("p")));
    EXPECT_EQ(listed(mTrashKey), QStringList{keys[1]});
    EXPECT_EQ(mOrganizer->restoreSToOriginalelectedDocumentsWithKeys({keys[1]}), 101);
    EXPECT_EQ(trashState(keys[1]), 0);
}

// The same call serves several drags: its arguments are the keys, the source collection and the
// target, and the source and target decide whether trash state, membership or both change.
TEST_F(OrganizerDeletion, DraggingBetweenCollectionsChangesMembershipAndTrash)
{
    const QStringList keys = documents({"a", "b"});
    ASSERT_EQ(mDatabase->writeDocumentState(true, keys[0]), 101);
    ASSERT_EQ(listed(mTrashKey), QStringList{keys[0]});
    // Out of the trash onto a plain collection: back in the library and a member.
    ASSERT_EQ(mOrganizer->addDocumentForKeys({keys[0]}, mTrashKey, mPlainKey), 101);
    EXPECT_EQ(trashState(keys[0]), 0);
    EXPECT_EQ(listed(mPlainKey), QStringList{keys[0]});
    // Library documents dropped on the trash go there as one undoable step.
    ASSERT_EQ(listed(mLibraryKey).size(), 2);
    ASSERT_EQ(mOrganizer->addDocumentForKeys(keys, mLibraryKey, mTrashKey), 101);
    EXPECT_EQ(listed(mTrashKey).size(), 2);
    // A single undo empties the trash again, although two documents were dropped on it.
    mOrganizer->undoManager()->undo();
    EXPECT_TRUE(listed(mTrashKey).isEmpty());

    // The first drag already made a a member, so adding b brings the plain collection to two.
    mOrganizer->addDocumentFromDefaultCollection(keys[1], mPlainKey);
    EXPECT_EQ(listed(mPlainKey).size(), 2);
}

// A document removed for good by Empty Trash is not saved afterwards: the editor letting it go or the
// library's save of its changes writes nothing and reports no failed save.
TEST_F(OrganizerDeletion, ADocumentRemovedByEmptyTrashIsNotSavedAndNoFailureIsReported)
{
    // This pointer keeps the document object alive after its row and package are gone, as an open
    // editor would. Key and path are copied now for the checks afterwards.
    const auto document = addSavedPicture(QStringLiteral("Shot"));
    const QString key = document->documentKey();
    const QString package = document->documentPath();
    // A change of its record that a later save writes into the package's summary.
    document->documentInfo().updateDocumentSharedBy({QVariant(1)}, key);
    const QStringList inLibrary = listed(mLibraryKey);
    const qsizetype index = inLibrary.indexOf(key);
    // indexOf() gives -1 for a key that is not listed, which must not be passed on as an index.
    ASSERT_GE(index, 0);
    ASSERT_EQ(mOrganizer->optionDeleteDocumentAtIndices({index}, mLibraryKey), 101);
    ASSERT_EQ(listed(mTrashKey), QStringList{key});
    int failures = 0;
    // Counting begins before the trash is emptied, so a failure reported by the emptying itself
    // would count too.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        KErrorWhileSavingDocumentNotification, nullptr, [&](const platform::Notification &) { ++failures; });
    ASSERT_EQ(mOrganizer->emptyTrash(), 101);
    ASSERT_FALSE(QFileInfo::exists(package));
    // Tries both routes to a save, the document's own and the organizer's. Neither may create the
    // package folder again.
    document->saveDocument();
    mOrganizer->saveDocument(document);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(QFileInfo::exists(package));
}
