#include "support/Library/LibraryDatabaseFixture.h"

#include "Library/RKDatabaseKeys.h"

// Values that would change a statement if they were pasted into its text.
static QStringList hostileValues()
{
    return {
        QStringLiteral("'"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("it's"),
        QStringLiteral("' OR '1'='1"),
        QStringLiteral("%"),
        QStringLiteral("_"),
        QStringLiteral("50%_off"),
        QStringLiteral(";"),
        QStringLiteral("--"),
        QStringLiteral("x'); DROP TABLE Documents; --"),
        QStringLiteral("\"; DELETE FROM Tags; --"),
        QStringLiteral("a; UPDATE Documents SET DocumentName = 'pwned'"),
        QStringLiteral("%s %d %@ %n"),
        QStringLiteral("back\\slash"),
        QStringLiteral("line\nbreak\ttab"),
        QString::fromUtf8("Grüße — 日本語 🎉 \u202Eevil"),
        QString(),
        QString::fromUtf8("nul\0inside", 10),
        QString(200000, QLatin1Char('x')) + QStringLiteral("'end"),
    };
}

using LibraryDatabaseHostileValues = LibraryDatabaseFixture;

TEST_F(LibraryDatabaseHostileValues, EveryWriteStoresTheValueAndNoStatementChanges)
{
    const auto schemaBefore = rows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    const QStringList values = hostileValues();
    for (qsizetype index = 0; index < values.size(); ++index) {
        const QString &value = values[index];
        SCOPED_TRACE(testing::Message() << "value " << index << ": " << value.left(40).toStdString());
        const QString documentKey = QStringLiteral("Document%1").arg(index + 1) + value;
        const QString site = QStringLiteral("site") + value;
        const QString address = QStringLiteral("url") + value;

        // The document insert with every text column, its tags, share codes and upload address.
        QVariantMap document{{kDocumentKey, documentKey},
                             {kDocumentName, QStringLiteral("first") + value},
                             {kDocumentDescription, value},
                             {kDocumentURL, value},
                             {kDocumentTitle, value},
                             {kDocumentSize, value},
                             {kMovieName, value},
                             {kDocumentDurationString, value},
                             {kDocumentTags, QStringList{QStringLiteral("tag") + value, value}},
                             {kDocumentPublishType, QVariantList{static_cast<int>(index % 14)}},
                             {kDocUploadURL, QVariantMap{{site, address}}}};
        ASSERT_EQ(mDatabase->addDocumentWithInfo(document), 101);
        QVariantMap read;
        ASSERT_TRUE(mDatabase->readDocumentInfo(read, documentKey));
        EXPECT_EQ(read.value(kDocumentKey).toString(), documentKey);
        for (const QString &key : {kDocumentDescription, kDocumentURL, kDocumentTitle, kDocumentSize,
                                   kMovieName, kDocumentDurationString})
            EXPECT_EQ(read.value(key).toString(), value) << key.toStdString();
        EXPECT_EQ(read.value(kDocumentTags).toStringList(),
                  (QStringList{QStringLiteral("tag") + value, value}));
        EXPECT_EQ(read.value(kDocUploadURL).toMap(), (QVariantMap{{site, address}}));

        // Each single-column update, read back through the record.
        const struct {
            const QString &recordKey;
            std::function<int(const QString &)> update;
        } updates[] = {
            {kDocumentName, [&](const QString &v) { return mDatabase->updateDocumentName(v, documentKey); }},
            {kDocumentDescription,
             [&](const QString &v) { return mDatabase->updateDocumentDescription(v, documentKey); }},
            {kDocumentURL, [&](const QString &v) { return mDatabase->updateDocumentURL(v, documentKey); }},
            {kDocumentTitle,
             [&](const QString &v) { return mDatabase->updateDocumentTitle(v, documentKey); }},
            {kDocumentSize, [&](const QString &v) { return mDatabase->updateDocumentSize(v, documentKey); }},
            {kMovieName,
             [&](const QString &v) { return mDatabase->updateDocumentMovieName(v, documentKey); }},
            {kDocumentDurationString,
             [&](const QString &v) { return mDatabase->updateDocumentDurationString(v, documentKey); }},
        };
        for (const auto &update : updates) {
            const QString changed = value + QStringLiteral("|") + update.recordKey;
            ASSERT_EQ(update.update(changed), 101) << update.recordKey.toStdString();
            QVariantMap again;
            ASSERT_TRUE(mDatabase->readDocumentInfo(again, documentKey));
            EXPECT_EQ(again.value(update.recordKey).toString(), changed) << update.recordKey.toStdString();
        }
        ASSERT_EQ(mDatabase->updateDocumentName(value, documentKey), 101);
        // Names are matched exactly: "%" and "_" are no wildcards here.
        EXPECT_EQ(mDatabase->documentKeyForDocumentWithName(value), documentKey);

        ASSERT_EQ(mDatabase->updateDocumentTags({value, QStringLiteral("other") + value}, documentKey), 101);
        QStringList tags;
        mDatabase->readTagsIntoArray(tags, documentKey);
        EXPECT_EQ(tags, (QStringList{value, QStringLiteral("other") + value}));
        ASSERT_EQ(mDatabase->updateDocumentUploadURL({{site, address + value}}, documentKey), 101);
        QVariantMap addresses;
        mDatabase->readUploadURLsIntoDictionary(addresses, documentKey);
        EXPECT_EQ(addresses, (QVariantMap{{site, address + value}}));

        // A smart collection named after the value, with the value as a rule value, then renamed and changed.
        const QString collectionKey = QStringLiteral("Collection%1").arg(index + 1) + value;
        const QVariantMap rules{
            {kSmartFilterSelection, 1},
            {kSmartFilterList,
             QVariantList{QVariantMap{{kSmartFilter, 0}, {kSmartOption, 0}, {kSmartValue, "v" + value}}}}};
        QVariantMap collection{{kCollectionKey, collectionKey},
                               {kCollectionName, QStringLiteral("c") + value},
                               {kCollectionType, 4},
                               {kSmartRules, rules}};
        ASSERT_EQ(mDatabase->addCollectionWithInfo(collection), 101);
        EXPECT_EQ(mDatabase->collectionKeyForCollectionWithName(QStringLiteral("c") + value, 4),
                  collectionKey);
        QVariantList storedRules;
        mDatabase->readSmartRulesInfoIntoArray(storedRules, collectionKey);
        EXPECT_EQ(storedRules, rules.value(kSmartFilterList).toList());
        ASSERT_EQ(mDatabase->updateCollectionName(value, collectionKey), 101);
        EXPECT_EQ(mDatabase->collectionKeyForCollectionWithName(value, 4), collectionKey);
        const QVariantMap changedRules{
            {kSmartFilterSelection, 0},
            {kSmartFilterList, QVariantList{QVariantMap{{kSmartFilter, 6}, {kSmartValue, "w" + value}}}}};
        ASSERT_EQ(mDatabase->updateSmartCollectionWithInfo(
                      {{kCollectionName, value}, {kSmartRules, changedRules}}, collectionKey),
                  101);
        storedRules.clear();
        mDatabase->readSmartRulesInfoIntoArray(storedRules, collectionKey);
        EXPECT_EQ(storedRules, changedRules.value(kSmartFilterList).toList());

        // Membership with both keys carrying the value.
        ASSERT_EQ(mDatabase->writeDocumentKey(documentKey, collectionKey), 101);
        ASSERT_EQ(mDatabase->addDocumentKeys({documentKey}, collectionKey), 101);
        ASSERT_EQ(mDatabase->deleteDocumentKey(documentKey, collectionKey), 101);
        ASSERT_EQ(mDatabase->writeDocumentKeys({documentKey}, collectionKey), 101);
    }

    // Nothing the values said was run: the schema is as before and every table holds exactly what was
    // written.
    EXPECT_EQ(rows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name"), schemaBefore);
    const int written = static_cast<int>(values.size());
    EXPECT_EQ(count(QStringLiteral("Documents")), written);
    EXPECT_EQ(count(QStringLiteral("Collections")), written);
    EXPECT_EQ(count(QStringLiteral("Tags")), 2 * written);
    EXPECT_EQ(count(QStringLiteral("Export")), written);
    EXPECT_EQ(count(QStringLiteral("UploadURL")), written);
    EXPECT_EQ(count(QStringLiteral("SmartRules")), written);
    EXPECT_EQ(count(QStringLiteral("CollectionDocRelation")), written);
    EXPECT_EQ(count(QStringLiteral("RavikInfo")), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM Documents WHERE DocumentName = 'pwned'").first().first(),
              QStringLiteral("0"));

    // Every collection reads back under its own key with the value as its name.
    QVariantList collections;
    mDatabase->loadCollectionsIntoArray(collections);
    ASSERT_EQ(collections.size(), values.size());
    for (qsizetype index = 0; index < values.size(); ++index)
        EXPECT_EQ(collections[index].toMap().value(kCollectionName).toString(), values[index]) << index;

    // Deleting through the hostile keys removes exactly those rows.
    QStringList keys;
    for (qsizetype index = 0; index < values.size(); ++index)
        keys.append(QStringLiteral("Document%1").arg(index + 1) + values[index]);
    ASSERT_EQ(mDatabase->deleteDocuments(keys.mid(0, 5)), 101);
    EXPECT_EQ(count(QStringLiteral("Documents")), written - 5);
}
