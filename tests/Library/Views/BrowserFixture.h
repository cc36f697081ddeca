#pragma once

#include "support/Library/OrganizerFixture.h"

#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"

// A library with the library, the trash and a plain collection, loaded by the shared organizer, and
// documents put straight into its database with their package folders.
class BrowserFixture : public OrganizerFixture {
protected:
    void SetUp() override
    {
        OrganizerFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        mLibraryKey = collection(QStringLiteral("Library"), RKCollection::kLibrary, rulesFor(11));
        mTrashKey = collection(QStringLiteral("Trash"), RKCollection::kTrash, rulesFor(10));
        mPlainKey = collection(QStringLiteral("Trip"), RKCollection::kPlain, {});
        mOrganizer->resetLibraryState();
        ASSERT_TRUE(mOrganizer->loadData());
    }

    static QVariantMap rulesFor(int field)
    {
        return {{kSmartFilterSelection, 1},
                {kSmartFilterList, QVariantList{QVariantMap{{kSmartFilter, field}}}}};
    }

    QString collection(const QString &name, int type, const QVariantMap &rules)
    {
        return addCollectionRow(name, type, rules);
    }
    QStringList documents(const QStringList &names) { return addDocumentRows(names); }

    QString mLibraryKey, mTrashKey, mPlainKey;
};
