/*
 * Exercises the collections manager on the fixture's database: naming, loading, searches, trash,
 * membership, duplication and use from several threads. Records go in as QVariantMaps, the manager
 * writes the new key back into the same map, and later steps reach the collection through that
 * key. The tests expect 101 from writes that went through, and 0 where nothing was stored or
 * removed. Records written straight through mDatabase are checked through the manager after
 * loadCollections() has read them.
 */
#include "support/Library/OrganizerFixture.h"

#include "Library/RKDatabaseKeys.h"
#include "Library/RKSmartCollection.h"

#include <thread>

namespace {

class CollectionsManager : public OrganizerFixture {
protected:
    // A null name leaves kCollectionName out of the record, so the manager picks the name itself;
    // an empty but non-null name would be passed on. EXPECT is used because a gtest ASSERT cannot
    // stand in a function that returns a value.
    QString createPlain(const QString &name = QString())
    {
        QVariantMap record{{kCollectionType, RKCollection::kPlain}};
        if (!name.isNull())
            record.insert(kCollectionName, name);
        EXPECT_EQ(manager().createCollectionWithInfo(record), 101);
        // The key is read from the same map that was passed in: createCollectionWithInfo() adds it
        // there.
        return record.value(kCollectionKey).toString();
    }
    RKCollectionsManager &manager() { return mOrganizer->collectionsManager(); }
    // The key must belong to a known collection, since the result is dereferenced without a check.
    QString nameOf(const QString &key) { return manager().collectionForKey(key)->collectionName(); }
};

} // namespace

TEST_F(CollectionsManager, UntitledNamesAreUniqueAndFreedAgain)
{
    const QString first = createPlain();
    const QString second = createPlain();
    const QString third = createPlain();
    EXPECT_EQ(nameOf(first), QStringLiteral("untitled"));
    EXPECT_EQ(nameOf(second), QStringLiteral("untitled 2"));
    EXPECT_EQ(nameOf(third), QStringLiteral("untitled 3"));
    // This leaves "untitled" and "untitled 3" in use. The next unnamed collection fills the gap
    // with "untitled 2" instead of going on to "untitled 4".
    EXPECT_EQ(manager().deleteCollectionForKey(second), 101);
    EXPECT_EQ(nameOf(createPlain()), QStringLiteral("untitled 2"));
    // Renamed away from "untitled", the name is free again.
    EXPECT_EQ(manager().renameCollectionWithInfo(
                  {{kCollectionKey, first}, {kCollectionName, QStringLiteral("Trips")}}),
              101);
    EXPECT_EQ(nameOf(first), QStringLiteral("Trips"));
    EXPECT_EQ(nameOf(createPlain()), QStringLiteral("untitled"));
    // A key that no collection has is reported as 0, not as 101.
    EXPECT_EQ(manager().deleteCollectionForKey(QStringLiteral("Collection404")), 0);
}

TEST_F(CollectionsManager, LoadingFindsLibraryAndTrashAndSearchesStayInMemory)
{
    // The record of type 3 is stored like the others but not loaded, which is why four records
    // give three collections. "untitled 4" is there to show that a numbered name does not block
    // the plain "untitled".
    QVariantList records{
        QVariantMap{{kCollectionName, "Library"},
                    {kCollectionType, 1},
                    {kSmartRules, QVariantMap{{kSmartFilterSelection, 1}}}},
        QVariantMap{
            {kCollectionName, "Trash"},
            {kCollectionType, 2},
            {kSmartRules, QVariantMap{{kSmartFilterSelection, 1},
                                      {kSmartFilterList, QVariantList{QVariantMap{{kSmartFilter, 10}}}}}}},
        QVariantMap{{kCollectionName, "untitled 4"}, {kCollectionType, 8}},
        QVariantMap{{kCollectionName, "odd"}, {kCollectionType, 3}},
    };
    // Written past the manager, so it has to load them before it can answer for them.
    ASSERT_EQ(mDatabase->writeCollections(records), 101);
    ASSERT_TRUE(manager().loadCollections());
    EXPECT_EQ(manager().numberOfCollections(), 3);
    EXPECT_EQ(nameOf(manager().defaultCollectionKey()), QStringLiteral("Library"));
    EXPECT_EQ(nameOf(manager().trashKey()), QStringLiteral("Trash"));
    EXPECT_EQ(manager().generateUniqueNameForCollection(), QStringLiteral("untitled"));

    // A search gets a key although creation returns 0: it can be displayed and asked for its
    // parent, while the database finds no row of that name and type. It comes last in the display
    // list, after the three loaded collections. Its parent is the key given in its rules, here the
    // trash.
    QVariantMap search{
        {kCollectionType, 16},
        {kCollectionName, QStringLiteral("search")},
        {kSmartRules, QVariantMap{{QStringLiteral("ParentCollectionKey"), manager().trashKey()}}}};
    EXPECT_EQ(manager().createCollectionWithInfo(search), 0);
    const QString searchKey = search.value(kCollectionKey).toString();
    EXPECT_FALSE(searchKey.isEmpty());
    EXPECT_EQ(mDatabase->collectionKeyForCollectionWithName(QStringLiteral("search"), 16), QString());
    QVariantList display;
    manager().collectionListForDisplay(display);
    ASSERT_EQ(display.size(), 4);
    EXPECT_EQ(display.last().toMap().value(kCollectionKey).toString(), searchKey);
    EXPECT_EQ(mOrganizer->parentCollectionKeyForCollectionKey(searchKey), manager().trashKey());

    // Trashed documents: listed by the trash, restored in one call.
    QVariantList documents{QVariantMap{{kDocumentName, "a"}, {kDocumentState, 1}},
                           QVariantMap{{kDocumentName, "b"}}};
    // Document "a" carries state 1 and is the one the trash lists; "b" has no state and stays out.
    // Restoring empties the trash, and a second restore with nothing left to do still returns 101.
    ASSERT_EQ(mDatabase->writeDocuments(documents), 101);
    EXPECT_TRUE(manager().areDocumentsInTrash());
    EXPECT_EQ(manager().documentKeysFromTrashCollection().size(), 1);
    EXPECT_EQ(manager().restoreToOriginal(), 101);
    EXPECT_FALSE(manager().areDocumentsInTrash());
    EXPECT_EQ(manager().restoreToOriginal(), 101);
}

TEST_F(CollectionsManager, MembershipAndDuplicates)
{
    const QString plain = createPlain(QStringLiteral("Trips"));
    QVariantList documents{QVariantMap{{kDocumentName, "a"}}, QVariantMap{{kDocumentName, "b"}}};
    ASSERT_EQ(mDatabase->writeDocuments(documents), 101);
    // writeDocuments() puts the new key into the list's own entries, so it can be read back from
    // there.
    const QString a = documents[0].toMap().value(kDocumentKey).toString();
    auto collection = manager().collectionForKey(plain);
    collection->addDocumentForKey(a);
    EXPECT_EQ(collection->numberOfDocuments(), 1);
    collection->addDocumentForKey(a); // cached already: no second row
    EXPECT_EQ(collection->numberOfDocuments(), 1);
    collection->deleteDocumentForKey(a);
    EXPECT_EQ(collection->numberOfDocuments(), 0);

    // The rule matches one of the two stored documents, so a count of 1 tells a working rule from
    // one that matches none or both.
    QVariantMap smart{
        {kCollectionName, QStringLiteral("Named b")},
        {kCollectionType, 4},
        {kSmartRules,
         QVariantMap{{kSmartFilterSelection, 1},
                     {kSmartFilterList,
                      QVariantList{QVariantMap{{kSmartFilter, 0}, {kSmartOption, 2}, {kSmartValue, "b"}}}}}}};
    ASSERT_EQ(manager().createCollectionWithInfo(smart), 101);
    // The map goes in with the source's key and comes back with the copy's, hence a map separate
    // from smart. The copy keeps the name unchanged, and its count of 1 shows that the rules came
    // along too.
    QVariantMap copy{{kCollectionKey, smart.value(kCollectionKey)}};
    ASSERT_EQ(manager().duplicateCollectionWithInfo(copy), 101);
    const QString copyKey = copy.value(kCollectionKey).toString();
    EXPECT_NE(copyKey, smart.value(kCollectionKey).toString());
    EXPECT_EQ(nameOf(copyKey), QStringLiteral("Named b"));
    EXPECT_EQ(manager().numberOfDocumentsFromCollectionForKey(copyKey), 1);
}

// Runs creation, counting, listing and title updates against each other on shared objects. The
// workers check nothing themselves; the state they leave behind is checked after they are joined.
TEST_F(CollectionsManager, WorkersCreateAndCountCollectionsSafely)
{
    QVariantList documents{QVariantMap{{kDocumentName, "a"}}};
    ASSERT_EQ(mDatabase->writeDocuments(documents), 101);
    QVariantMap library{
        {kCollectionName, "Library"},
        {kCollectionType, 1},
        {kSmartRules, QVariantMap{{kSmartFilterSelection, 1},
                                  {kSmartFilterList, QVariantList{QVariantMap{{kSmartFilter, 11}}}}}}};
    ASSERT_EQ(manager().createCollectionWithInfo(library), 101);
    const QString libraryKey = library.value(kCollectionKey).toString();
    constexpr int kThreads = 6;
    constexpr int kPerThread = 20;
    std::vector<std::thread> workers;
    for (int thread = 0; thread < kThreads; ++thread) {
        workers.emplace_back([&] {
            for (int round = 0; round < kPerThread; ++round) {
                QVariantMap record{{kCollectionType, RKCollection::kPlain}};
                manager().createCollectionWithInfo(record);
                manager().numberOfDocumentsFromCollectionForKey(libraryKey);
                QVariantList display;
                manager().collectionListForDisplay(display);
                mDatabase->updateDocumentTitle(QStringLiteral("t%1").arg(round),
                                               documents[0].toMap().value(kDocumentKey).toString());
            }
        });
    }
    // The workers use locals of this test by reference, so they have to end before the results are
    // read and the locals go away.
    for (auto &worker : workers)
        worker.join();
    QVariantList display;
    manager().collectionListForDisplay(display);
    // The library plus 6 * 20 plain collections makes 121 entries.
    ASSERT_EQ(display.size(), 1 + kThreads * kPerThread);
    // Sets drop repeats, so a name or key handed to two threads would leave fewer than 121
    // members. This is where a race in choosing "untitled N" would show.
    QSet<QString> names;
    QSet<QString> keys;
    for (const QVariant &entry : display) {
        names.insert(entry.toMap().value(kCollectionName).toString());
        keys.insert(entry.toMap().value(kCollectionKey).toString());
    }
    EXPECT_EQ(names.size(), display.size());
    EXPECT_EQ(keys.size(), display.size());
    // Title changes add no document, so the library still counts one.
    EXPECT_EQ(manager().numberOfDocumentsFromCollectionForKey(libraryKey), 1);
}
