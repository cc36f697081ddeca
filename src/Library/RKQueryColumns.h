#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <optional>
#include <vector>

// The columns smart rules and sorts look at, for every document, kept in memory so that smart collections
// and the library's search are answered without a scan of the database. It answers exactly what the SQL
// of the rules answers (SQL's three-valued logic, LIKE and NOCASE as SQLite has them, days as SQLite's
// date() gives them), so the SQL stays the reference.
class RKQueryColumns {
public:
    // A stored value as SQLite orders it: NULL, then numbers, then text by its UTF-8 bytes.
    struct Value {
        enum Kind { Null, Number, Text } kind = Null;
        double number = 0;
        QByteArray text;
    };
    // The columns a sort may name, in this order.
    static const std::array<const char *, 11> &sortColumns();

    struct Row {
        qint64 rowid = 0;
        QString key;
        std::optional<double> type, inTrash, annotated, tagged, mediaType;
        // Text columns as the rules read them: NULL as empty text, ASCII letters lowered.
        QString name, url, notes, title;
        std::optional<QString> creationDay;
        QStringList tags; // ASCII letters lowered
        QSet<int> shareCodes;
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
    void put(Row row);
    void remove(const QString &key);
    qsizetype size() const { return qsizetype(mRows.size()); }

    // The rule values whose day a rule set compares (field 5, options 0 to 3).
    static QStringList dateValues(const QVariantMap &rules);
    // The keys of the documents the rules list, in sort order; nullopt where the SQL would fail (an empty
    // list, a rule without a condition, two rules without an operator).
    std::optional<QStringList> smartRules(const QVariantMap &rules, const QVariantMap &sortCriteria,
                                          const Days &days) const;
    // A search in the library: the criteria among the documents outside the trash.
    std::optional<QStringList> librarySearch(const QVariantMap &criteria,
                                             const QVariantMap &sortCriteria) const;

    static bool like(const QString &text, const QString &pattern);
    static QString asciiLower(const QString &text);

private:
    enum class Truth { False, True, Unknown };
    using Condition = std::function<Truth(const Row &)>;
    static std::optional<Condition> conditionForRule(const QVariantMap &rule, bool negated, const Days &days);
    static std::optional<Condition> textCondition(int option, const QString &value, QString Row::*column,
                                                  bool negated);
    static std::optional<Condition> joined(const QList<std::optional<Condition>> &conditions, int selection);
    QStringList listed(const Condition &condition, const QVariantMap &sortCriteria) const;

    std::vector<Row> mRows;
    QHash<QString, size_t> mPositions;
    bool mLoaded = false;
};
