#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// Smart-collection rules, search criteria and sort criteria turned into SQL over the Documents table.
// Every value from a rule becomes a bound parameter; only column names and fixed texts are part of the
// statement, which is what keeps typed values safe. Wildcards the user typed keep their LIKE meaning.
class RKSmartRulesQuery {
public:
    // A condition and the values for its '?' placeholders, in order.
    struct Condition {
        QString sql;
        QVariantList values;
        bool isEmpty() const { return sql.isEmpty(); }
    };

    enum FilterSelection { kMatchAny = 0, kMatchAll = 1, kMatchNone = 2 };

    enum FilterField {
        kFieldName = 0,
        kFieldSourceAddress = 1,
        kFieldNotes = 2,
        kFieldType = 3,
        kFieldSharedBy = 4,
        kFieldCreationDate = 5,
        kFieldTag = 6,
        kFieldUntagged = 7,
        kFieldAnnotated = 8,
        kFieldNotAnnotated = 9,
        kFieldInTrash = 10,
        kFieldNotInTrash = 11,
        kFieldTitle = 12,
        kFieldMediaType = 13,
    };

    static constexpr int kSortOrderAscending = 25;

    // The condition of a rule dictionary, with "DocumentIsInTrash = 0" added unless a rule speaks of the
    // trash. An empty list or a rule that gives no condition leaves a gap that makes the query fail.
    static Condition createQueryForSmartRules(const QVariantMap &rules);
    // The text and tag criteria of a search; the caller limits it to the parent collection.
    static Condition createQueryForSearchCriteria(const QVariantMap &criteria);
    // "ORDER BY column ASC|DESC"; the column comes from the sort-column resource, never from input.
    static QString createQueryForSortCriteria(const QVariantMap &sortCriteria);
    // The column a sort orders by (one of a fixed set) and its direction.
    static QString sortColumnForCriteria(const QVariantMap &sortCriteria, bool *ascending);

    static Condition titleUrlNotesQueryForFilterOption(int option, const QString &value,
                                                       const QString &column, int filterSelection);
    static Condition dateQueryForFilterOption(int option, const QString &value, int filterSelection);
    // " OR ", " AND " or a null text for an unknown mode.
    static QString logicalOperatorForFilterSelection(int filterSelection);
    static QString columnNameForFilterRule(int field);

private:
    static Condition conditionForRule(const QVariantMap &rule, bool negated);
    static Condition tagCondition(const QString &value, bool negated);
};
