#include "support/Library/LibraryDatabaseFixture.h"

#include "Library/RKDatabaseKeys.h"

#include <sqlite3.h>

namespace {

struct SearchedDocument {
    const char *name;
    const char *url;
    const char *notes;
    const char *title;
    QStringList tags;
    bool inTrash;
};

// Accents in both cases (which LIKE and NOCASE tell apart), ASCII case differences (which they do not),
// typed wildcards, empty and missing texts, tags of both kinds, documents in the trash.
const SearchedDocument kDocuments[] = {
    {"Café au lait", "http://Example.org/CAFÉ", "crème", "Été", {"Été", "work"}, false},
    {"CAFÉ noir", nullptr, "Crème brûlée", "ete", {"été"}, false},
    {"cafe", "https://x.org/cafe", nullptr, "Ete 2", {}, false},
    {"Résumé", "", "RÉSUMÉ", "resume", {"Work"}, true},
    {"100% café", nullptr, "a_b", nullptr, {"café"}, false},
    {"zzz", nullptr, nullptr, "Zzz", {"cafés"}, true},
    {"Ärger", "http://ärger.de", "ÄRGER", "ärger", {"ärger"}, false},
    {"Capture", nullptr, "", "", {}, false},
    {"plain", nullptr, nullptr, "Plain", {"caf"}, false},
};

QVariantMap rule(int field, int option, const QString &value)
{
    QVariantMap entry{{kSmartFilter, field}, {kSmartValue, value}};
    if (option >= 0)
        entry.insert(kSmartOption, option);
    return entry;
}

// What the search field asks for with every option: name, title, notes and address contain the text, or
// a tag is the text.
QVariantList everyOption(const QString &text)
{
    return {rule(0, 0, text), rule(12, 0, text), rule(2, 0, text), rule(1, 0, text), rule(6, -1, text)};
}

struct Parent {
    int type;
    const char *key;
};

const Parent kParents[] = {{1, ""},
                           {8, "Collection1"},
                           {8, "Collection2"},
                           {2, "Collection3"},
                           {4, "Collection1"},
                           {8, "Collection99"}};

class LibrarySearch : public LibraryDatabaseFixture {
protected:
    void SetUp() override
    {
        LibraryDatabaseFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        QVariantList records;
        for (const SearchedDocument &document : kDocuments) {
            QVariantMap record =
                textRecord(document.name, document.url, document.notes, document.title, document.tags);
            record.insert(kDocumentState, document.inTrash ? 1 : 0);
            records.append(record);
        }
        writeNamedRecords(records);
        ASSERT_FALSE(HasFatalFailure());
        const auto keysOf = [&](const QStringList &names) {
            QStringList keys;
            for (const QString &name : names)
                keys.append(mKeys.value(name));
            return keys;
        };
        ASSERT_EQ(mDatabase->writeDocumentKeys(keysOf({"Café au lait", "cafe", "Résumé", "zzz", "plain"}),
                                               QStringLiteral("Collection1")),
                  101);
        ASSERT_EQ(mDatabase->writeDocumentKeys(keysOf({"CAFÉ noir", "100% café", "Ärger"}),
                                               QStringLiteral("Collection2")),
                  101);
        // The trash's stored result, with a document that left it since and one the library lost.
        ASSERT_EQ(
            mDatabase->writeDocumentKeys(keysOf({"Résumé", "zzz", "cafe"}), QStringLiteral("Collection3")),
            101);
        ASSERT_EQ(sqlite3_exec(raw(),
                               "INSERT INTO CollectionDocRelation (CollectionKey, DocumentKey) VALUES "
                               "('Collection3', 'Document999'), ('Collection2', 'Document998')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }

    struct Answer {
        bool read = false;
        QStringList names;
        bool operator==(const Answer &other) const = default;
    };

    Answer search(bool inMemory, const QVariantList &list, int selection, const Parent &parent,
                  const QVariantMap &sort = {})
    {
        QVariantMap criteria{{kSmartFilterSelection, selection},
                             {kSmartFilterList, list},
                             {QStringLiteral("ParentCollectionKey"), QString::fromUtf8(parent.key)},
                             {QStringLiteral("ParentCollectionType"), parent.type}};
        mDatabase->setUsesQueryColumns(inMemory);
        if (inMemory) {
            EXPECT_TRUE(mDatabase->waitForQueryColumns());
        }
        Answer answer;
        QStringList keys;
        answer.read = mDatabase->documentKeysForSearchCriteria(keys, criteria, sort);
        for (const QString &key : keys)
            answer.names.append(mNames.value(key, key));
        return answer;
    }

    // The database's own query and the columns in memory, for one search.
    void bothWays(const QVariantList &list, int selection, const Parent &parent, const QVariantMap &sort,
                  const QString &what)
    {
        const Answer sql = search(false, list, selection, parent, sort);
        const Answer memory = search(true, list, selection, parent, sort);
        EXPECT_EQ(sql.read, memory.read) << what.toStdString();
        EXPECT_EQ(sql.names, memory.names)
            << what.toStdString() << " sql: " << sql.names.join(u'|').toStdString()
            << " memory: " << memory.names.join(u'|').toStdString();
    }
};

} // namespace

TEST_F(LibrarySearch, TheColumnsInMemoryFindWhatTheDatabaseFinds)
{
    struct Case {
        QVariantList list;
        int selection;
    };
    QList<Case> cases;
    for (const char *text :
         {"caf", "CAF", "café", "CAFÉ", "cafÉ", "é",     "É",     "ete", "été",  "ÉTÉ",  "work",
          "%",   "_",   "a_b",  "100%", "",     "ärger", "ÄRGER", "xyz", "tcaf", "lainc"})
        cases.append({everyOption(QString::fromUtf8(text)), 0});
    for (const int field : {0, 1, 2, 12})
        for (const int option : {0, 1, 2, 3, 4, 5})
            for (const char *value : {"café", "CAFÉ", "e", "", "%é"})
                cases.append({{rule(field, option, QString::fromUtf8(value))}, 1});
    cases.append({{rule(0, 0, "caf"), rule(6, -1, "work")}, 1});
    cases.append({{rule(0, 0, "caf"), rule(12, 0, "é")}, 1});
    cases.append({{rule(0, 0, "caf"), rule(6, -1, "Été")}, 2});
    cases.append({everyOption(QStringLiteral("e")), 2});
    cases.append({{rule(2, 3, "crème")}, 2});
    cases.append({{rule(6, -1, "ÉTÉ")}, 0});
    cases.append({{rule(6, -1, "WORK")}, 2});
    // An option-less rule under an unknown mode reads as one condition; two of them have no operator.
    cases.append({{rule(0, 0, "a")}, 7});
    cases.append({{rule(0, 0, "a"), rule(12, 0, "a")}, 7});
    // Rules a search does not know, and none at all: the search fails.
    cases.append({{rule(8, -1, "")}, 0});
    cases.append({{rule(0, 0, "a"), rule(3, 1, "")}, 0});
    cases.append({{}, 0});

    const QList<QVariantMap> sorts{
        {}, {{"SortField", 0}, {"SortOrder", 25}}, {{"SortField", 4}, {"SortOrder", 26}}};
    for (const Parent &parent : kParents)
        for (qsizetype index = 0; index < cases.size(); ++index)
            for (const QVariantMap &sort : sorts)
                bothWays(cases[index].list, cases[index].selection, parent, sort,
                         QStringLiteral("case %1 in %2 (type %3), sort %4")
                             .arg(index)
                             .arg(QString::fromUtf8(parent.key))
                             .arg(parent.type)
                             .arg(sort.value("SortField", -1).toInt()));

    // Letters outside ASCII keep their case and accents; ASCII letters are found in either case.
    const Parent library{1, ""};
    for (const bool inMemory : {false, true}) {
        EXPECT_EQ(search(inMemory, {rule(0, 0, "cafÉ")}, 1, library).names, QStringList{"CAFÉ noir"});
        EXPECT_EQ(search(inMemory, {rule(6, -1, "ÉTÉ")}, 1, library).names, QStringList{});
        // Across the end of one document's name and the start of the next one's: in neither.
        EXPECT_EQ(search(inMemory, {rule(0, 0, "tcaf")}, 1, library).names, QStringList{});
        EXPECT_EQ(search(inMemory, {rule(0, 0, "é")}, 1, Parent{2, "Collection3"}).names,
                  QStringList{"Résumé"});
    }
}

TEST_F(LibrarySearch, TypingOnFindsWhatTheDatabaseFindsAfterEveryLetterAndWrite)
{
    struct Typed {
        const char *text;
        int option;
        int selection;
    };
    // Letters added at the end, in front and taken away; "plain" is found only by its tag at "caf".
    const Typed typing[] = {{"c", 0, 0},     {"ca", 0, 0},  {"caf", 0, 0}, {"café", 0, 0}, {"afé", 0, 0},
                            {"cafés", 0, 0}, {"caf", 0, 0}, {"c", 4, 0},   {"ca", 4, 0},   {"caf", 4, 1},
                            {"a", 4, 0},     {"ca", 4, 0},  {"f", 1, 0},   {"fe", 1, 0},   {"é", 1, 0},
                            {"fé", 1, 0},    {"afé", 1, 0}, {"e", 0, 2},   {"et", 0, 2},   {"ete", 0, 2},
                            {"_", 0, 0},     {"_e", 0, 0},  {"%e", 0, 0},  {"%e%", 0, 0}};
    const auto criteria = [](const Typed &typed) {
        const QString text = QString::fromUtf8(typed.text);
        QVariantList list;
        for (const int field : {0, 12, 2, 1})
            list.append(rule(field, typed.option, text));
        list.append(rule(6, -1, text));
        return list;
    };
    for (const Parent &parent : {Parent{1, ""}, Parent{8, "Collection1"}}) {
        for (const Typed &typed : typing)
            bothWays(criteria(typed), typed.selection, parent, {},
                     QStringLiteral("'%1' in %2")
                         .arg(QString::fromUtf8(typed.text), QString::fromUtf8(parent.key)));
    }
    // Found only by the tag of the text typed so far, not by its part of the name.
    EXPECT_EQ(search(true, criteria({"caf", 0, 0}), 0, {8, "Collection1"}).names,
              (QStringList{"plain", "cafe", "Café au lait"}));

    // Between two letters the library changes: a document now matches the longer text that did not
    // match the shorter one, by this process and by another program.
    const Parent library{1, ""};
    bothWays(criteria({"ca", 0, 0}), 0, library, {}, QStringLiteral("before the rename"));
    ASSERT_EQ(mDatabase->updateDocumentName(QStringLiteral("la cafetière"), mKeys["Ärger"]), 101);
    bothWays(criteria({"cafe", 0, 0}), 0, library, {}, QStringLiteral("after the rename"));
    ASSERT_EQ(mDatabase->updateDocumentTags({QStringLiteral("cafetières")}, mKeys["zzz"]), 101);
    ASSERT_EQ(mDatabase->writeDocumentState(false, mKeys["zzz"]), 101);
    bothWays(criteria({"cafet", 0, 0}), 0, library, {}, QStringLiteral("after the tag"));
    bothWays(criteria({"cafetières", 0, 0}), 0, library, {}, QStringLiteral("after the trash"));
    bothWays(criteria({"m", 0, 0}), 0, library, {}, QStringLiteral("before the other program"));
    ASSERT_EQ(sqlite3_exec(raw(), "UPDATE Documents SET DocumentTitle = 'Tmmm' WHERE DocumentName = 'plain'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    bothWays(criteria({"mm", 0, 0}), 0, library, {}, QStringLiteral("after the other program"));
    EXPECT_TRUE(search(true, criteria({"mm", 0, 0}), 0, library).names.contains(QStringLiteral("plain")));
    // A document joins the collection searched in between two letters.
    const Parent second{8, "Collection2"};
    bothWays(criteria({"p", 0, 0}), 0, second, {}, QStringLiteral("before the collection grew"));
    ASSERT_EQ(mDatabase->addDocumentKeys({mKeys["plain"]}, QStringLiteral("Collection2")), 101);
    bothWays(criteria({"pl", 0, 0}), 0, second, {}, QStringLiteral("after the collection grew"));
    EXPECT_TRUE(search(true, criteria({"pla", 0, 0}), 0, second).names.contains(QStringLiteral("plain")));
}
