/*
 * Checks how smart rules and searches turn into lists of document keys, using a small set of
 * documents that SetUp writes to the database. A dictionary of rules goes in through mDatabase,
 * keys come out, and they are turned back into names for comparison. The tests ask whether rules
 * pick the expected documents, whether typed values stay apart from the generated SQL, and whether
 * the columns held in memory answer as SQL does, order included. That last comparison depends on a
 * sequence: switch the columns on, wait for their load, then ask.
 */
#include "support/Library/LibraryDatabaseFixture.h"

#include "Library/RKDatabaseKeys.h"
#include "Library/RKSmartRulesQuery.h"

#include <QSet>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <sqlite3.h>

namespace {

// One row of test data. A null url, notes or title stands for text the document never had, as
// opposed to an empty string, so rules on empty text can be tried against both: the notes of 100%
// done are null, those of axb are empty.
struct FixtureDocument {
    const char *name;
    const char *url;
    const char *notes;
    const char *title;
    QStringList tags;
    int type;
    int mediaType;
    bool annotated;
    bool inTrash;
    // Counted back from mNow, so the ages the date rules depend on are the same whatever day the
    // tests run.
    int daysAgo;
    // When this is empty the record gets no kDocumentPublishType entry at all, rather than an
    // empty list.
    QVariantList shareCodes;
};

// Names, addresses, notes and titles carry LIKE wildcards, quotes and case differences on purpose.
const FixtureDocument kDocuments[] = {
    {"Alpha shot", "http://example.com/a", "first note", "Alpha", {"x", "Work"}, 1, 0, true, false, 0, {2}},
    {"100% done", nullptr, nullptr, "T_1", {}, 3, 0, false, false, 3, {}},
    {"a_b", "https://q.org/it's", "say \"hi\"", "O'Brien", {"X"}, 1, 1, true, false, 10, {0}},
    {"axb", nullptr, "", "Tx1", {}, 2, 0, false, false, 40, {}},
    {"Trashed ab", nullptr, nullptr, nullptr, {"x"}, 1, 1, true, true, 1, {}},
    {"10 done", "http://EXAMPLE.com/b", "second NOTE", "Beta", {"work"}, 3, 0, true, false, 5, {2, 5}},
};

// Builds one entry of a rule list. An option of -1 and a null value leave their keys out, so
// incomplete rules can be made too. An empty value is a different thing: rule(2, 4, "") still
// inserts kSmartValue, because a QString made from "" is empty but not null.
QVariantMap rule(int field, int option = -1, const QString &value = QString())
{
    QVariantMap entry{{kSmartFilter, field}};
    if (option >= 0)
        entry.insert(kSmartOption, option);
    if (!value.isNull())
        entry.insert(kSmartValue, value);
    return entry;
}

// Adds the mode that joins the entries. As the cases below show, 0 lists documents that meet any
// of the rules, 1 those that meet all of them and 2 those that meet none.
QVariantMap rules(int selection, const QVariantList &list)
{
    return {{kSmartFilterSelection, selection}, {kSmartFilterList, list}};
}

// Moves the process into a time zone whose date differs from the UTC date right now, so a comparison that
// mixes local and UTC days picks the wrong documents.
class ShiftedTimeZone {
public:
    // The initialisers save TZ before the body overwrites it. mHadOld tells an unset variable from
    // one set to an empty text, which mOld alone could not.
    ShiftedTimeZone() : mOld(qgetenv("TZ")), mHadOld(qEnvironmentVariableIsSet("TZ"))
    {
        // POSIX zone texts count hours west of Greenwich, so RKW+11 is UTC minus 11 and RKE-13 is
        // UTC plus 13. At 10:59 UTC the first gives 23:59 of the day before; at 11:00 UTC the
        // second gives 00:00 of the next day.
        const int utcHour = QDateTime::currentDateTimeUtc().time().hour();
        qputenv("TZ", utcHour < 11 ? "RKW+11" : "RKE-13");
        // The C library may keep using the zone it read earlier until tzset makes it look at TZ
        // again.
        tzset();
    }
    // Restores what the constructor found, removing the variable where there was none, so later
    // tests in the same process run in their usual zone.
    ~ShiftedTimeZone()
    {
        if (mHadOld)
            qputenv("TZ", mOld);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray mOld;
    bool mHadOld;
};

// Base of the database tests here. Results are compared by readable name, with the inherited
// mNames and mKeys translating between names and keys.
class SmartRulesQuery : public LibraryDatabaseFixture {
protected:
    void SetUp() override
    {
        LibraryDatabaseFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before the database is used.
        ASSERT_FALSE(HasFatalFailure());
        // Read once, so that the document dates and dayText keep exact distances from each other
        // even if midnight passes during a test.
        mNow = QDateTime::currentDateTime();
        QVariantList records;
        for (const FixtureDocument &document : kDocuments) {
            QVariantMap record =
                textRecord(document.name, document.url, document.notes, document.title, document.tags);
            record.insert(kDocumentType, document.type);
            record.insert(kDocumentMediaType, document.mediaType);
            record.insert(kDocumentIsAnnotated, document.annotated);
            record.insert(kDocumentState, document.inTrash ? 1 : 0);
            record.insert(kDocumentCreationDate, mNow.addDays(-document.daysAgo));
            if (!document.shareCodes.isEmpty())
                record.insert(kDocumentPublishType, document.shareCodes);
            records.append(record);
        }
        writeNamedRecords(records);
    }

    // Keeps the order of the keys, which the sort test relies on.
    QStringList namesOf(const QStringList &keys) const
    {
        QStringList names;
        for (const QString &key : keys)
            names.append(mNames.value(key));
        return names;
    }

    // Runs the rules without sort settings and returns a set, so the order of the list plays no
    // part. A failed read is reported but does not stop the test.
    QSet<QString> matching(const QVariantMap &ruleDictionary)
    {
        QStringList keys;
        EXPECT_TRUE(mDatabase->documentKeysForSmartRules(keys, ruleDictionary, {}));
        const QStringList names = namesOf(keys);
        return QSet<QString>(names.begin(), names.end());
    }

    // Goes through the database's own conversion, so a date in a rule has the text form the
    // interface itself produces.
    QString dayText(int daysAgo) const
    {
        return RKDatabaseInterface::databaseTextFromDate(mNow.addDays(-daysAgo));
    }

    // Built with the fixture object, so the zone has already moved when SetUp reads mNow; it is
    // put back when the fixture is destroyed, after TearDown.
    ShiftedTimeZone mTimeZone;
    QDateTime mNow;
};

const QSet<QString> kOutsideTrash{"Alpha shot", "100% done", "a_b", "axb", "10 done"};

// The columns loaded on one thread, and in parts of the rows on two to four (a part for every so many
// rows, the parameter).
class SmartRulesQueryLoad : public SmartRulesQuery, public ::testing::WithParamInterface<qint64> {};
// The interface's own threshold is joined by 1, 4 and 6, small enough for the six fixture rows and
// the three the test inserts to exceed them.
INSTANTIATE_TEST_SUITE_P(OnOneOrTwoThreads, SmartRulesQueryLoad,
                         ::testing::Values(RKDatabaseInterface::kRowsReadInHalvesFrom, qint64(1), qint64(4),
                                           qint64(6)));

} // namespace

// Each case names the full set expected, so one document too many fails as surely as one too few.
// Trashed documents are left out unless a rule asks about the trash: Trashed ab is one day old and
// contains an a, yet it is missing from "last two days" and from "name contains". With a trash
// rule in the list it can appear, as in "any: movies or trash".
TEST_F(SmartRulesQuery, EveryFieldOptionAndModeListsTheExpectedDocuments)
{
    using Q = RKSmartRulesQuery;
    // 10 done was created exactly this long ago, so the date separates the inclusive options from
    // the strict ones: "on or after" lists 10 done, "after" does not.
    const QString fiveDaysAgo = dayText(5);
    const struct {
        const char *what;
        QVariantMap rules;
        // A worked example for mode 2, "none: tag and untagged": the tag work rules out Alpha shot
        // and 10 done, untagged rules out 100% done and axb, and a_b, tagged only X, is what
        // remains.
        QSet<QString> expected;
    } cases[] = {
        {"name contains, any case", rules(1, {rule(0, 0, "A")}), {"Alpha shot", "a_b", "axb"}},
        {"typed underscore is a wildcard", rules(1, {rule(0, 0, "a_b")}), {"a_b", "axb"}},
        {"typed percent is a wildcard", rules(1, {rule(0, 0, "0%e")}), {"100% done", "10 done"}},
        {"name ends with", rules(1, {rule(0, 1, "done")}), {"100% done", "10 done"}},
        {"name begins with", rules(1, {rule(0, 4, "a")}), {"Alpha shot", "a_b", "axb"}},
        {"name is, any case", rules(1, {rule(0, 2, "AXB")}), {"axb"}},
        {"name is not", rules(1, {rule(0, 3, "axb")}), {"Alpha shot", "100% done", "a_b", "10 done"}},
        {"empty value matches empty notes, unset included", rules(1, {rule(2, 4, "")}), {"100% done", "axb"}},
        {"negated empty value lists the notes that are set",
         rules(2, {rule(2, 0, "")}),
         {"Alpha shot", "a_b", "10 done"}},
        {"address contains", rules(1, {rule(1, 0, "example.com")}), {"Alpha shot", "10 done"}},
        {"address with a quote", rules(1, {rule(1, 0, "it's")}), {"a_b"}},
        {"notes with double quotes", rules(1, {rule(2, 0, "\"hi\"")}), {"a_b"}},
        {"notes is", rules(1, {rule(2, 2, "SECOND note")}), {"10 done"}},
        {"title begins with, underscore a wildcard", rules(1, {rule(12, 4, "T_")}), {"100% done", "axb"}},
        {"title is with a quote", rules(1, {rule(12, 2, "o'brien")}), {"a_b"}},
        {"type", rules(1, {rule(Q::kFieldType, 3)}), {"100% done", "10 done"}},
        {"shared by", rules(1, {rule(Q::kFieldSharedBy, 2)}), {"Alpha shot", "10 done"}},
        {"tag, any case", rules(1, {rule(Q::kFieldTag, -1, "work")}), {"Alpha shot", "10 done"}},
        {"untagged", rules(1, {rule(Q::kFieldUntagged)}), {"100% done", "axb"}},
        {"annotated", rules(1, {rule(Q::kFieldAnnotated)}), {"Alpha shot", "a_b", "10 done"}},
        {"not annotated", rules(1, {rule(Q::kFieldNotAnnotated)}), {"100% done", "axb"}},
        {"in the trash", rules(1, {rule(Q::kFieldInTrash)}), {"Trashed ab"}},
        {"not in the trash", rules(1, {rule(Q::kFieldNotInTrash)}), kOutsideTrash},
        {"movies", rules(1, {rule(Q::kFieldMediaType, 1)}), {"a_b"}},
        {"created today", rules(1, {rule(5, 4)}), {"Alpha shot"}},
        {"last two days", rules(1, {rule(5, 5)}), {"Alpha shot"}},
        {"last seven days", rules(1, {rule(5, 6)}), {"Alpha shot", "100% done", "10 done"}},
        {"on or after", rules(1, {rule(5, 0, fiveDaysAgo)}), {"Alpha shot", "100% done", "10 done"}},
        {"after", rules(1, {rule(5, 1, fiveDaysAgo)}), {"Alpha shot", "100% done"}},
        {"before", rules(1, {rule(5, 2, fiveDaysAgo)}), {"a_b", "axb"}},
        {"on or before", rules(1, {rule(5, 3, fiveDaysAgo)}), {"a_b", "axb", "10 done"}},
        {"all: name and tag", rules(1, {rule(0, 0, "a"), rule(6, -1, "x")}), {"Alpha shot", "a_b"}},
        {"none: annotated", rules(2, {rule(8)}), {"100% done", "axb"}},
        {"none: name contains", rules(2, {rule(0, 0, "a")}), {"100% done", "10 done"}},
        {"none: name is not", rules(2, {rule(0, 3, "axb")}), {"axb"}},
        {"none: tag and untagged", rules(2, {rule(6, -1, "work"), rule(7)}), {"a_b"}},
        {"none: today", rules(2, {rule(5, 4)}), {"100% done", "a_b", "axb", "10 done"}},
        {"none: before", rules(2, {rule(5, 2, fiveDaysAgo)}), {"Alpha shot", "100% done", "10 done"}},
        {"any: movies or trash", rules(0, {rule(13, 1), rule(10)}), {"a_b", "Trashed ab"}},
    };
    // EXPECT rather than ASSERT, so one wrong case does not hide those after it; the label says
    // which case it was.
    for (const auto &testCase : cases)
        EXPECT_EQ(matching(testCase.rules), testCase.expected) << testCase.what;
}

// Rules that give no usable condition have to be reported as a failure, which a caller can tell
// apart from rules that merely match nothing. The unknown field is tried both first and last, so a
// valid neighbour on either side must not rescue the query.
TEST_F(SmartRulesQuery, RulesWithoutAConditionFailAndListNothing)
{
    const struct {
        const char *what;
        QVariantMap rules;
    } cases[] = {
        {"any: empty list", rules(0, {})},
        {"all: no list at all", QVariantMap{{kSmartFilterSelection, 1}}},
        {"unknown text option", rules(1, {rule(0, 9, "a")})},
        {"unknown date option", rules(1, {rule(5, 9, "2026-01-01")})},
        {"all: unknown field first", rules(1, {rule(99), rule(0, 1, "done")})},
        {"any: unknown field last", rules(0, {rule(0, 1, "done"), rule(99)})},
        {"two rules and an unknown mode", rules(7, {rule(8), rule(9)})},
    };
    for (const auto &testCase : cases) {
        // Starts with an entry to show what a failed read does to the caller's list: it must come
        // back as it was, neither cleared nor added to.
        QStringList keys{QStringLiteral("kept")};
        EXPECT_FALSE(mDatabase->documentKeysForSmartRules(keys, testCase.rules, {})) << testCase.what;
        EXPECT_EQ(keys, QStringList{QStringLiteral("kept")}) << testCase.what;
    }
}

TEST_F(SmartRulesQuery, EmptyRuleListGivesAnEmptySmartCollection)
{
    // The text the rules become: the gap of an empty list is left for SQLite to refuse.
    EXPECT_EQ(RKSmartRulesQuery::createQueryForSmartRules(rules(0, {})).sql,
              QStringLiteral("(  ) AND DocumentIsInTrash = 0"));
    // Field 10 asks about the trash itself, so the closing DocumentIsInTrash = 0, which would
    // contradict it and match nothing, is not added here.
    EXPECT_EQ(RKSmartRulesQuery::createQueryForSmartRules(rules(1, {rule(8), rule(10)})).sql,
              QStringLiteral("( DocumentIsAnnotated = 1 AND DocumentIsInTrash = 1 )"));
}

TEST_F(SmartRulesQuery, SortOrderAndFieldGiveTheListOrder)
{
    const QVariantMap library = rules(1, {rule(RKSmartRulesQuery::kFieldNotInTrash)});
    QStringList ascending;
    ASSERT_TRUE(
        mDatabase->documentKeysForSmartRules(ascending, library, {{"SortField", 1}, {"SortOrder", 25}}));
    // The order follows character codes, not the alphabet: the space in "10 done" comes before the
    // second 0 of "100% done", and a capital A comes before a small one, which puts Alpha shot
    // ahead of a_b.
    EXPECT_EQ(namesOf(ascending), (QStringList{"10 done", "100% done", "Alpha shot", "a_b", "axb"}));
    QStringList descending;
    ASSERT_TRUE(
        mDatabase->documentKeysForSmartRules(descending, library, {{"SortField", 1}, {"SortOrder", 26}}));
    // Reversing is enough to get the expected list because the five names differ; with equal names
    // the order among them would be open.
    std::reverse(ascending.begin(), ascending.end());
    EXPECT_EQ(descending, ascending);
    // An unknown sort tag still lists everything, newest first.
    QStringList unknown;
    ASSERT_TRUE(mDatabase->documentKeysForSmartRules(unknown, library, {{"SortField", 77}}));
    // Along this list the documents are 0, 3, 5, 10 and 40 days old.
    EXPECT_EQ(namesOf(unknown), (QStringList{"Alpha shot", "100% done", "10 done", "a_b", "axb"}));
}

TEST_F(SmartRulesQuery, SearchesLookOnlyAtTheParentCollectionsDocuments)
{
    // One member is in the trash, and 100% done and 10 done are not members, so a search that
    // ignored the state or the parent would list wrong names.
    const QStringList members{mKeys["Alpha shot"], mKeys["a_b"], mKeys["axb"], mKeys["Trashed ab"]};
    ASSERT_EQ(mDatabase->writeDocumentKeys(members, QStringLiteral("Collection9")), 101);
    // Runs one search inside Collection9, joining the criteria with "any" unless a mode is given,
    // and drops the order of the result.
    const auto search = [&](int parentType, const QVariantList &criteria, int selection = 0) {
        QVariantMap dictionary = rules(selection, criteria);
        dictionary.insert(QStringLiteral("ParentCollectionKey"), QStringLiteral("Collection9"));
        dictionary.insert(QStringLiteral("ParentCollectionType"), parentType);
        QStringList keys;
        EXPECT_TRUE(mDatabase->documentKeysForSearchCriteria(keys, dictionary, {}));
        const QStringList names = namesOf(keys);
        return QSet<QString>(names.begin(), names.end());
    };
    EXPECT_EQ(search(8, {rule(0, 0, "a")}), (QSet<QString>{"Alpha shot", "a_b", "axb"}));
    // The same criterion under parent type 2 lists the trashed member instead of the three others.
    EXPECT_EQ(search(2, {rule(0, 0, "a")}), (QSet<QString>{"Trashed ab"}));
    EXPECT_EQ(search(8, {rule(6, -1, "X")}), (QSet<QString>{"Alpha shot", "a_b"}));
    // A typed wildcard keeps its meaning in a search too.
    EXPECT_EQ(search(8, {rule(0, 0, "a_b")}), (QSet<QString>{"a_b", "axb"}));
    // Mode 1 needs both criteria: three members outside the trash have an a in their names, but
    // only a_b has a quote in its title, O'Brien.
    EXPECT_EQ(search(8, {rule(0, 0, "a"), rule(12, 0, "'")}, 1), (QSet<QString>{"a_b"}));
    // 100% done has no tag x either, but it is not a member, so axb stands alone.
    EXPECT_EQ(search(8, {rule(6, -1, "x")}, 2), (QSet<QString>{"axb"}));
    // A field a search does not know leaves a gap: the search fails and lists nothing.
    {
        // Field 8 works as a smart rule in the cases further up, yet it is no criterion for a
        // search.
        QVariantMap dictionary = rules(0, {rule(8)});
        dictionary.insert(QStringLiteral("ParentCollectionKey"), QStringLiteral("Collection9"));
        dictionary.insert(QStringLiteral("ParentCollectionType"), 8);
        QStringList keys;
        EXPECT_FALSE(mDatabase->documentKeysForSearchCriteria(keys, dictionary, {}));
        EXPECT_TRUE(keys.isEmpty());
    }

    QStringList plain;
    // Read without criteria, the collection leaves out its trashed member as well: four keys were
    // written, three are listed.
    ASSERT_TRUE(mDatabase->documentKeysFromCollectionForKey(plain, QStringLiteral("Collection9"), {}));
    const QStringList plainNames = namesOf(plain);
    EXPECT_EQ(QSet<QString>(plainNames.begin(), plainNames.end()),
              (QSet<QString>{"Alpha shot", "a_b", "axb"}));
}

// Runs without the fixture, since building a condition needs no database.
TEST(SmartRulesQueryText, ValuesNeverBecomePartOfTheStatement)
{
    // Pasted into the SQL, the quote and bracket would end the text literal and the rest would be
    // read as a statement of its own.
    const QString hostile = QStringLiteral("x'); DROP TABLE Documents; --");
    const auto condition = RKSmartRulesQuery::createQueryForSmartRules(
        rules(1, {rule(0, 0, hostile), rule(6, -1, hostile), rule(5, 0, hostile)}));
    EXPECT_FALSE(condition.sql.contains(QStringLiteral("DROP")));
    // One value for each rule, the date rule included, although its text is no date.
    EXPECT_EQ(condition.values.size(), 3);
    // "Contains" puts percent signs around the typed text. The quote stays single, because a bound
    // value needs no escaping.
    EXPECT_EQ(condition.values[0].toString(), QStringLiteral("%x'); DROP TABLE Documents; --%"));
}

// Puts each question to SQL and to the columns in memory, with the SQL answer as the measure. The
// odd rows come first because NULLs, letter case and ties are where two ways of comparing most
// easily part.
TEST_P(SmartRulesQueryLoad, TheColumnsInMemoryAnswerWhatTheSqlAnswers)
{
    // Set before the first list is asked for, so the loads below are divided by this threshold.
    mDatabase->setRowsReadInHalvesFrom(GetParam());
    // Rows written by another program: NULL flags, odd dates, letters outside ASCII, equal sort values.
    ASSERT_EQ(sqlite3_exec(
                  raw(),
                  "INSERT INTO Documents (DocumentKey, DocumentName, DocumentCreationDate, DocumentTitle) "
                  "VALUES ('Odd1', 'Ärger ab', 'not a date', NULL);"
                  "INSERT INTO Documents (DocumentKey, DocumentName, DocumentIsInTrash, DocumentIsAnnotated, "
                  "DocumentDuration, DocumentSize) VALUES ('Odd2', 'ärger AB', 0, NULL, 7, '{3, 4}');"
                  "INSERT INTO Documents (DocumentKey, DocumentName, DocumentIsInTrash, DocumentType, "
                  "DocumentCreationDate) VALUES ('Odd3', 'Alpha shot', 0, 1, '2026-02-30 10:00:00');"
                  "INSERT INTO Tags (DocumentKey, Tag) VALUES ('Odd2', 'WORK');",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QString fiveDaysAgo = dayText(5);
    // Some of these sets cannot be answered, such as the empty list and field 99. They belong here
    // because both ways have to refuse the same rules.
    const QList<QVariantMap> ruleSets{
        rules(1, {rule(11)}),
        rules(0, {rule(10), rule(11)}),
        rules(1, {rule(0, 0, "a")}),
        rules(1, {rule(0, 0, "ä")}),
        rules(1, {rule(0, 2, "ÄRGER AB")}),
        rules(1, {rule(0, 0, "a_b")}),
        rules(1, {rule(0, 1, "%")}),
        rules(1, {rule(0, 4, "")}),
        rules(2, {rule(2, 0, "")}),
        rules(1, {rule(12, 3, "alpha")}),
        rules(0, {rule(6, -1, "work"), rule(4, 2)}),
        rules(2, {rule(6, -1, "work")}),
        rules(1, {rule(7)}),
        rules(2, {rule(8)}),
        rules(1, {rule(9)}),
        rules(0, {rule(3, 1), rule(13, 1)}),
        rules(2, {rule(3, 1), rule(13, 1)}),
        rules(1, {rule(5, 4)}),
        rules(2, {rule(5, 5)}),
        rules(1, {rule(5, 6)}),
        rules(1, {rule(5, 0, fiveDaysAgo)}),
        rules(2, {rule(5, 2, fiveDaysAgo)}),
        rules(1, {rule(5, 3, "garbage")}),
        rules(7, {rule(8)}),
        rules(0, {}),
        rules(1, {rule(99)}),
        rules(7, {rule(8), rule(9)}),
        // Three conditions joined, some of them unknown for rows with NULL columns.
        rules(1, {rule(10), rule(0, 0, "ä"), rule(3, 1)}),
        rules(0, {rule(11), rule(0, 0, "a"), rule(13, 0)}),
        rules(2, {rule(10), rule(12, 0, "alpha"), rule(3, 1)}),
    };
    // Fields 0 to 5 are used as they are, and the seventh turn asks for the unknown tag 77. With
    // two orders, each rule set is compared under 14 sorts.
    for (int field = 0; field <= 6; ++field) {
        for (const int order : {25, 26}) {
            const QVariantMap sort{{"SortField", field == 6 ? 77 : field}, {"SortOrder", order}};
            for (qsizetype index = 0; index < ruleSets.size(); ++index) {
                QStringList fromSql;
                QStringList fromMemory;
                mDatabase->setUsesQueryColumns(false);
                const bool sqlRead = mDatabase->documentKeysForSmartRules(fromSql, ruleSets[index], sort);
                mDatabase->setUsesQueryColumns(true);
                // Without this wait SQL could still answer the next list while the load runs, and
                // the test would compare SQL with itself.
                ASSERT_TRUE(mDatabase->waitForQueryColumns());
                const bool memoryRead =
                    mDatabase->documentKeysForSmartRules(fromMemory, ruleSets[index], sort);
                // Compared with each other and not with true, so a rule set that fails is fine as
                // long as it fails both ways.
                EXPECT_EQ(sqlRead, memoryRead) << "rule set " << index << " sort " << field << "/" << order;
                // Compares lists, not sets: rows with equal sort values have to come out in the
                // same order too.
                EXPECT_EQ(fromSql, fromMemory) << "rule set " << index << " sort " << field << "/" << order;
            }
        }
    }

    // The library's search both ways, before and after changes by this process and by another one.
    QVariantMap criteria = rules(0, {rule(0, 0, "a"), rule(12, 0, "1"), rule(6, -1, "X")});
    // Only the parent's type is given here, with no parent key, unlike the searches inside
    // Collection9.
    criteria.insert(QStringLiteral("ParentCollectionType"), 1);
    // A failed ASSERT in here leaves only the lambda, and the test goes on with its next step.
    const auto bothWays = [&](const char *when) {
        QStringList fromSql;
        QStringList fromMemory;
        mDatabase->setUsesQueryColumns(false);
        ASSERT_TRUE(mDatabase->documentKeysForSearchCriteria(fromSql, criteria, {}));
        QStringList smartSql;
        ASSERT_TRUE(mDatabase->documentKeysForSmartRules(smartSql, rules(1, {rule(0, 0, "a")}), {}));
        mDatabase->setUsesQueryColumns(true);
        ASSERT_TRUE(mDatabase->waitForQueryColumns());
        ASSERT_TRUE(mDatabase->documentKeysForSearchCriteria(fromMemory, criteria, {}));
        QStringList smartMemory;
        ASSERT_TRUE(mDatabase->documentKeysForSmartRules(smartMemory, rules(1, {rule(0, 0, "a")}), {}));
        EXPECT_EQ(fromSql, fromMemory) << when;
        EXPECT_EQ(smartSql, smartMemory) << when;
    };
    bothWays("at first");
    // These writes go through mDatabase while the columns are loaded, so the columns have to
    // follow them. Alpha shot, now zzz, no longer has an a in its name, and a_b leaves the smart
    // rule's list with its move to the trash.
    ASSERT_EQ(mDatabase->updateDocumentName(QStringLiteral("zzz"), mKeys["Alpha shot"]), 101);
    ASSERT_EQ(mDatabase->writeDocumentState(true, mKeys["a_b"]), 101);
    ASSERT_EQ(mDatabase->updateDocumentTags({QStringLiteral("x")}, mKeys["axb"]), 101);
    // addDocumentWithInfo puts the new document's key into this map, and the deletion further down
    // reads it from there.
    QVariantMap added{{kDocumentName, QStringLiteral("new a")}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(added), 101);
    ASSERT_EQ(mDatabase->deleteDocumentForKey(mKeys["10 done"]), 101);
    bothWays("after this process wrote");
    // Every sort both ways once documents were renamed, added and removed after the sorts were first made
    // (those are placed by value among the others), and once a long text was written and shortened again.
    const auto everySortBothWays = [&](const char *when) {
        for (int field = 0; field <= 6; ++field) {
            for (const int order : {25, 26}) {
                const QVariantMap sort{{"SortField", field == 6 ? 77 : field}, {"SortOrder", order}};
                // One rule set without a text condition and one narrowed by name, so a long order
                // and a filtered one are both compared.
                for (const QVariantMap &ruleSet : {rules(1, {rule(11)}), rules(1, {rule(0, 0, "a")})}) {
                    QStringList fromSql;
                    QStringList fromMemory;
                    mDatabase->setUsesQueryColumns(false);
                    ASSERT_TRUE(mDatabase->documentKeysForSmartRules(fromSql, ruleSet, sort));
                    mDatabase->setUsesQueryColumns(true);
                    ASSERT_TRUE(mDatabase->waitForQueryColumns());
                    ASSERT_TRUE(mDatabase->documentKeysForSmartRules(fromMemory, ruleSet, sort));
                    EXPECT_EQ(fromSql, fromMemory) << when << " sort " << field << "/" << order;
                }
            }
        }
    };
    everySortBothWays("after renames, an addition and a removal");
    // The name grows from 3 letters to 5000 and later shrinks to 2, so text left over or misplaced
    // in memory would show up as a wrong match or order.
    ASSERT_EQ(mDatabase->updateDocumentName(QString(5000, u'a'), mKeys["axb"]), 101);
    everySortBothWays("after a long name");
    ASSERT_EQ(mDatabase->updateDocumentName(QStringLiteral("Ab"), mKeys["axb"]), 101);
    ASSERT_EQ(mDatabase->deleteDocumentForKey(added.value(kDocumentKey).toString()), 101);
    everySortBothWays("after the long name was shortened and the new document removed");
    // Written over the separate raw connection: mDatabase gets no call for it and has to notice
    // the change by itself.
    ASSERT_EQ(sqlite3_exec(raw(),
                           "UPDATE Documents SET DocumentName = 'b' WHERE DocumentKey = 'Odd3';"
                           "INSERT INTO Documents (DocumentKey, DocumentName, DocumentIsInTrash) VALUES "
                           "('Helper1', 'a from the helper', 0);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    bothWays("after another process wrote");
    QStringList afterHelper;
    // The two ways could agree and still both miss the new row, so it is asked for directly, with
    // the columns still switched on.
    ASSERT_TRUE(mDatabase->documentKeysForSmartRules(afterHelper, rules(1, {rule(0, 0, "helper")}), {}));
    EXPECT_EQ(afterHelper, QStringList{QStringLiteral("Helper1")});
}

// Holds the loads of the query columns once they have read the file, until it is opened.
class LoadGate {
public:
    // Called by a load through the hook. The count rises before the wait, so the test can learn of
    // a load that is still held. With the gate open the predicate is already true and the load
    // passes straight through.
    void arrive()
    {
        std::unique_lock lock(mMutex);
        ++mReached;
        mChanged.notify_all();
        mChanged.wait(lock, [&] { return mOpen; });
    }
    // Counts arrivals since the gate was made, not loads held at the moment. After 60 seconds it
    // returns false, so a load that never comes fails an assertion instead of hanging the test.
    bool waitUntilReached(int loads)
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return mReached >= loads; });
    }
    // Opening wakes the loads that are held; closing affects only later arrivals. Loads and the
    // waiting test share one condition variable, hence notify_all.
    void setOpen(bool open)
    {
        std::lock_guard lock(mMutex);
        mOpen = open;
        mChanged.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mReached = 0;
    bool mOpen = false;
};

// Covers the time between a load reading the file and its columns being used. What is written in
// between is not in what the load read, so answers taken from those columns alone would be out of
// date.
TEST_F(SmartRulesQuery, WritesMadeWhileTheColumnsLoadAreInTheirAnswers)
{
    LoadGate gate;
    mDatabase->setQueryColumnsLoadedHook([&] { gate.arrive(); });
    const QList<QVariantMap> ruleSets{rules(1, {rule(11)}), rules(1, {rule(0, 0, "a")}),
                                      rules(1, {rule(6, -1, "work")})};
    const QVariantMap byName{{"SortField", 0}, {"SortOrder", 25}};
    // Switches the columns back on before returning, so that a later listed() can use them.
    const auto sqlAnswers = [&] {
        mDatabase->setUsesQueryColumns(false);
        QList<QStringList> answers;
        for (const QVariantMap &ruleSet : ruleSets) {
            QStringList keys;
            EXPECT_TRUE(mDatabase->documentKeysForSmartRules(keys, ruleSet, byName));
            answers.append(keys);
        }
        mDatabase->setUsesQueryColumns(true);
        return answers;
    };
    // Asks with the columns allowed and without waiting for them, so the answer has to be right
    // whichever way it is found.
    const auto listed = [&] {
        QList<QStringList> answers;
        for (const QVariantMap &ruleSet : ruleSets) {
            QStringList keys;
            EXPECT_TRUE(mDatabase->documentKeysForSmartRules(keys, ruleSet, byName));
            answers.append(keys);
        }
        return answers;
    };

    // The first list starts the load and is answered by SQL; this process writes while the load, which
    // has already read the file, is held.
    const QList<QStringList> before = sqlAnswers();
    EXPECT_EQ(listed(), before);
    // The writes below must come after the load has read the file; made earlier, they would simply
    // be part of what it read.
    ASSERT_TRUE(gate.waitUntilReached(1));
    ASSERT_EQ(mDatabase->updateDocumentName(QStringLiteral("b renamed"), mKeys["Alpha shot"]), 101);
    ASSERT_EQ(mDatabase->writeDocumentState(true, mKeys["a_b"]), 101);
    ASSERT_EQ(mDatabase->updateDocumentTags({QStringLiteral("Work")}, mKeys["axb"]), 101);
    QVariantMap added{{kDocumentName, QStringLiteral("another a")}};
    ASSERT_EQ(mDatabase->addDocumentWithInfo(added), 101);
    ASSERT_EQ(mDatabase->deleteDocumentForKey(mKeys["10 done"]), 101);
    const QList<QStringList> afterOwnWrites = sqlAnswers();
    // If the writes had changed none of the answers, the checks below would hold for outdated
    // columns too.
    ASSERT_NE(afterOwnWrites, before);
    EXPECT_EQ(listed(), afterOwnWrites) << "while the load is held";
    gate.setOpen(true);
    // Possible only now that the gate is open, as a held load cannot finish.
    ASSERT_TRUE(mDatabase->waitForQueryColumns());
    EXPECT_EQ(listed(), afterOwnWrites) << "from the loaded columns";

    // Another connection writes, which starts a new load; it writes again once that load read the file.
    gate.setOpen(false);
    // The gate is closed before this write, or the load that follows could run through before the
    // second write is made.
    ASSERT_EQ(sqlite3_exec(raw(), "UPDATE Documents SET DocumentName = 'a first' WHERE DocumentName = 'axb'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(listed(), sqlAnswers());
    // The first load counts as well, so the second arrival makes two.
    ASSERT_TRUE(gate.waitUntilReached(2));
    ASSERT_EQ(sqlite3_exec(raw(),
                           "INSERT INTO Documents (DocumentKey, DocumentName, DocumentIsInTrash) VALUES "
                           "('Helper2', 'a late one', 0)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    gate.setOpen(true);
    ASSERT_TRUE(mDatabase->waitForQueryColumns());
    const QList<QStringList> afterOtherWrites = listed();
    EXPECT_EQ(afterOtherWrites, sqlAnswers());
    // Index 1 is the rule for names containing an a, which "a late one" meets. Without this check
    // both ways could miss the row and still agree.
    EXPECT_TRUE(afterOtherWrites[1].contains(QStringLiteral("Helper2")));
    // The hook refers to the gate, a local of this test, while mDatabase belongs to the fixture
    // and lives longer, so the hook is removed before the gate goes.
    mDatabase->setQueryColumnsLoadedHook({});
}
