#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

// The columns smart rules and sorts look at, for every document, kept in memory so that smart collections
// and the library's search are answered without a scan of the database. It answers exactly what the SQL
// of the rules answers (SQL's three-valued logic, LIKE and NOCASE as SQLite has them, days as SQLite's
// date() gives them), so the SQL stays the reference.
//
// Each column is held by itself, its texts one after another in one buffer, so that a rule reads one
// stretch of memory rather than a hundred thousand scattered objects; each sort keeps the documents'
// ranks, so a list is put in order by comparing numbers.
class RKQueryColumns {
public:
    // A stored value as SQLite orders it: NULL, then numbers, then text by its UTF-8 bytes. The text is
    // only looked at while the row is put.
    struct Value {
        enum Kind { Null, Number, Text } kind = Null;
        double number = 0;
        QByteArrayView text;
    };
    // The columns a sort may name, in this order.
    static const std::array<const char *, 11> &sortColumns();

    // One document's columns as read; the texts (UTF-8) are only looked at while the row is put.
    struct Row {
        qint64 rowid = 0;
        QString key;
        std::optional<double> type, inTrash, annotated, tagged, mediaType;
        // Text columns as the rules read them, NULL read as empty text; ASCII letters are lowered when put.
        QByteArrayView name, url, notes, title;
        std::optional<QByteArrayView> creationDay;
        QStringList tags; // ASCII letters lowered
        QList<int> shareCodes;
        std::array<Value, 11> sortValues;
    };

    // What SQLite's date() gives for the texts a rule set needs: its own values and "now".
    struct Days {
        QHash<QString, std::optional<QString>> values;
        std::optional<QString> today, twoDaysAgo, sevenDaysAgo;
    };

    void clear();
    bool isLoaded() const { return mLoaded; }
    void setLoaded(bool loaded) { mLoaded = loaded; }
    // Room for this many documents, before a whole library is put.
    void reserve(qsizetype documents);
    void put(const Row &row);
    // A row of a whole read, whose key no row put before has (the file's keys are unique): added without a
    // look for its key; the keys' places are made when a row is next put or removed by key.
    void append(const Row &row);
    void remove(const QString &key);
    // The rows of other after these, in its order; no key of other may be among these (the two were read
    // from parts of the same file).
    void appendAll(const RKQueryColumns &other);
    // Makes the ranks of the columns these sorts use now, so that no list has to (done where the columns
    // are loaded).
    void rankSorts(const QList<QVariantMap> &sortCriteria) const;
    qsizetype size() const { return qsizetype(mKeys.size()); }

    // The rule values whose day a rule set compares (field 5, options 0 to 3).
    static QStringList dateValues(const QVariantMap &rules);
    // The keys of the documents the rules list, in sort order; nullopt where the SQL would fail (an empty
    // list, a rule without a condition, two rules without an operator).
    std::optional<QStringList> smartRules(const QVariantMap &rules, const QVariantMap &sortCriteria,
                                          const Days &days) const;
    // A search: the criteria among the documents of members (every document when null) that are in the
    // trash (inTrash) or outside it, in sort order; nullopt where the SQL would fail. A criterion whose text
    // only grew since the last search over the same documents is tried only on those its old text matched.
    std::optional<QStringList> search(const QVariantMap &criteria, const QVariantMap &sortCriteria,
                                      const QStringList *members, bool inTrash);

    static bool like(QStringView text, QStringView pattern);
    static QString asciiLower(const QString &text);

private:
    enum class Truth : quint8 { False, True, Unknown };
    // A condition answers for every row at once, into one answer a row: a whole column is read in one
    // loop rather than through a call per row.
    using Truths = std::vector<Truth>;
    using Condition = std::function<void(Truths &)>;
    // The condition of a test of one row, run over every row.
    template <typename Test> Condition everyRow(Test test) const
    {
        const size_t rows = mKeys.size();
        return [rows, test](Truths &truths) {
            truths.resize(rows);
            for (size_t row = 0; row < rows; ++row)
                truths[row] = test(row);
        };
    }
    using Rows = std::vector<quint32>;
    static constexpr quint32 kNone = std::numeric_limits<quint32>::max();

    // How a text rule compares a column's text (ASCII letters lowered on both sides, as LIKE and NOCASE).
    struct TextTest {
        enum Kind { Contains, StartsWith, EndsWith, Equal, Differs, Like } kind = Equal;
        std::u16string needle; // the whole pattern for Like
        bool holds(std::u16string_view text) const;
    };
    static std::optional<TextTest> textTest(int option, const QString &value);

    // Every document's run of items, one run after another in one buffer; a run that grows moves to the
    // end, and the buffer is packed again when more than half of it is left behind.
    template <typename T> class Runs {
    public:
        void clear();
        void reserve(size_t documents, size_t items);
        // A null run (std::nullopt) is kept apart from an empty one.
        void set(size_t position, const T *items, size_t count, bool null = false);
        void append(const T *items, size_t count, bool null = false);
        void moveLastTo(size_t position);
        // The runs of other after these, each item through item().
        template <typename Item> void appendRuns(const Runs &other, Item item);
        bool isNull(size_t position) const { return mLengths[position] == kNone; }
        size_t size() const { return mStarts.size(); }
        // Whether the runs lie in the buffer in the order of their positions; pack puts them so.
        bool inPositionOrder() const { return mOrdered; }
        void pack();
        // The positions (in order) whose run holds the items, found in one pass over the whole buffer;
        // the runs must lie in position order.
        Rows positionsHolding(std::basic_string_view<T> items) const;
        std::basic_string_view<T> at(size_t position) const
        {
            const quint32 length = mLengths[position];
            return {mItems.data() + mStarts[position], length == kNone ? 0 : size_t(length)};
        }
        // Where a run of count items starts, written by the caller (then set or append it with null items).
        T *reserveRun(size_t count);

    private:
        std::vector<T> mItems;
        std::vector<quint32> mStarts, mLengths;
        size_t mUnused = 0;
        bool mOrdered = true;
    };

    // One sort column: the values, and each document's rank in ascending order (kNone for documents put
    // since the ranks were made; they are compared by value).
    struct SortColumn {
        std::vector<quint8> kinds;
        std::vector<double> numbers;
        Runs<char> texts;
        mutable std::vector<quint32> ranks;
        mutable bool ranked = false;
        mutable size_t unranked = 0;
        // The documents in ascending order as the ranks were made, while no row changed since (the
        // columns' generation then).
        mutable std::vector<quint32> byRank;
        mutable quint64 byRankGeneration = std::numeric_limits<quint64>::max();
    };

    std::optional<Condition> conditionForRule(const QVariantMap &rule, bool negated, const Days &days) const;
    // The text column a rule's field is matched against; null for the fields that are not texts.
    static Runs<char16_t> RKQueryColumns::*textColumn(int field);
    std::optional<Condition> textCondition(int option, const QString &value, const Runs<char16_t> &column,
                                           bool negated) const;
    static std::optional<Condition> joined(const QList<std::optional<Condition>> &conditions, int selection);
    QStringList listed(const Condition &condition, const QVariantMap &sortCriteria) const;
    // The keys of the rows in sort order.
    QStringList ordered(Rows rows, const QVariantMap &sortCriteria) const;
    // The rows among candidates (ascending) that one search criterion matches, as it reads without
    // negation; nullopt for a criterion a search does not know.
    std::optional<Rows> searchedRows(const QVariantMap &rule, const Rows &candidates);
    // The rows a search looks among: the members (or every document) in the trash or outside it.
    Rows searchedDocuments(const QStringList *members, bool inTrash) const;
    // The sort column the criteria name (the rows' order when none: sortColumns().size()), and the order.
    static size_t sortIndex(const QVariantMap &sortCriteria, bool *ascending);
    int compareSortValues(const SortColumn &column, size_t a, size_t b) const;
    // The column's ranks made again when many documents changed since; whether its documents can be read
    // off in rank order now (no row changed since the ranks were made).
    bool rankedNow(const SortColumn &column) const;
    // The keys of the count documents whose listed byte is 1, in the column's rank order.
    QStringList inRankOrder(const SortColumn &column, bool ascending, size_t count,
                            const quint8 *listed) const;
    void rank(const SortColumn &column) const;
    void setRow(size_t position, const Row &row, bool appended);
    int tagId(const QString &lowered);
    static void putText(Runs<char16_t> &column, size_t position, QByteArrayView utf8, bool lower, bool null,
                        bool appended);

    std::vector<QString> mKeys;
    std::vector<qint64> mRowIds;
    // Numbers with NaN for NULL (SQLite stores no NaN).
    std::array<std::vector<double>, 5> mNumbers; // type, in trash, annotated, tagged, media type
    Runs<char16_t> mName, mUrl, mNotes, mTitle, mCreationDay;
    Runs<int> mTags, mShareCodes;
    std::array<SortColumn, 11> mSortColumns;
    QHash<QString, int> mTagIds;
    // Each key's place; made again from mKeys, by makePositions(), when mPositionsMade is false.
    void makePositions() const;
    mutable QHash<QString, size_t> mPositions;
    mutable bool mPositionsMade = true;
    bool mLoaded = false;
    // Moves with every change of a row, so that the last search is narrowed only over the same rows.
    quint64 mGeneration = 0;
    struct SearchedCriterion {
        int field = -1, option = -1;
        QString lowered;
        Rows rows;
    };
    struct LastSearch {
        quint64 generation = 0;
        Rows documents;
        std::vector<SearchedCriterion> criteria;
    };
    std::optional<LastSearch> mLastSearch;
};
