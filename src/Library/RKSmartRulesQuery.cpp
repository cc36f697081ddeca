#include "Library/RKSmartRulesQuery.h"

#include "Library/RKDatabaseKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"

#include <QLoggingCategory>
#include <QSet>
#include <QStringList>

Q_LOGGING_CATEGORY(lcSmartRules, "ravik.library.smartrules")

namespace {

using Condition = RKSmartRulesQuery::Condition;

// A NULL column (notes never written) counts as empty text: otherwise "notes is not x", "name does not
// contain x" and the empty-value rules would skip every document whose column was never written.
QString textColumn(const QString &column)
{
    return QStringLiteral("IFNULL(%1, '')").arg(column);
}

Condition fixed(const char *condition, const char *negatedCondition, bool negated)
{
    return {QString::fromLatin1(negated ? negatedCondition : condition), {}};
}

Condition withNumber(const char *condition, const char *negatedCondition, bool negated, int number)
{
    return {QString::fromLatin1(negated ? negatedCondition : condition), {number}};
}

// Creation dates are stored as local time, so "today" and the last days are taken in local time too
// ('localtime'): a UTC "now" lists yesterday's or tomorrow's captures for hours around midnight.
constexpr char kCreationDay[] = "date(DocumentCreationDate)";

const QVariantMap &sortColumns()
{
    static const QVariantMap columns = [] {
        const QString path = platform::Bundle::mainBundle().pathForResource(
            QStringLiteral("RKDatabaseColumnNamesForSort"), QStringLiteral("plist"));
        return path.isEmpty() ? QVariantMap() : platform::PropertyList::readFile(path).toMap();
    }();
    return columns;
}

// The only columns a sort may name, whatever the resource file says.
bool isSortableColumn(const QString &column)
{
    static const QSet<QString> columns{
        QStringLiteral("DocumentName"),        QStringLiteral("DocumentCreationDate"),
        QStringLiteral("DocumentType"),        QStringLiteral("DocumentMediaType"),
        QStringLiteral("DocumentTitle"),       QStringLiteral("DocumentSize"),
        QStringLiteral("DocumentDuration"),    QStringLiteral("DocumentIsAnnotated"),
        QStringLiteral("DocumentDescription"), QStringLiteral("DocumentURL"),
        QStringLiteral("DocumentKey"),
    };
    return columns.contains(column);
}

} // namespace

QString RKSmartRulesQuery::logicalOperatorForFilterSelection(int filterSelection)
{
    switch (filterSelection) {
    case kMatchAny:
        return QStringLiteral(" OR ");
    case kMatchAll:
    case kMatchNone:
        return QStringLiteral(" AND ");
    default:
        return {};
    }
}

QString RKSmartRulesQuery::columnNameForFilterRule(int field)
{
    switch (field) {
    case kFieldName:
        return QStringLiteral("DocumentName");
    case kFieldSourceAddress:
        return QStringLiteral("DocumentURL");
    case kFieldNotes:
        return QStringLiteral("DocumentDescription");
    case kFieldTitle:
        return QStringLiteral("DocumentTitle");
    default:
        return {};
    }
}

Condition RKSmartRulesQuery::titleUrlNotesQueryForFilterOption(int option, const QString &value,
                                                               const QString &column, int filterSelection)
{
    const bool negated = filterSelection == kMatchNone;
    const QString subject = textColumn(column);
    const QString like = negated ? QStringLiteral("%1 NOT LIKE ?") : QStringLiteral("%1 LIKE ?");
    // The user's own '%' and '_' keep their LIKE meaning; the value is bound, so it can never change
    // the statement. An empty value gives the empty pattern: the rule then matches only an empty column.
    const auto pattern = [&](const char *before, const char *after) {
        return value.isEmpty() ? QString() : QLatin1String(before) + value + QLatin1String(after);
    };
    switch (option) {
    case 0: // contains
        return {like.arg(subject), {pattern("%", "%")}};
    case 1: // ends with
        return {like.arg(subject), {pattern("%", "")}};
    case 4: // begins with
        return {like.arg(subject), {pattern("", "%")}};
    case 2: // is
    case 3: // is not
    {
        const bool equal = (option == 2) != negated;
        return {QStringLiteral("%1 %2 ? COLLATE NOCASE")
                    .arg(subject, equal ? QStringLiteral("=") : QStringLiteral("!=")),
                {value}};
    }
    default:
        return {};
    }
}

Condition RKSmartRulesQuery::dateQueryForFilterOption(int option, const QString &value, int filterSelection)
{
    const bool negated = filterSelection == kMatchNone;
    const auto compare = [&](const char *comparison, const char *negatedComparison) {
        return Condition{
            QStringLiteral("%1 %2 date(?)")
                .arg(QLatin1String(kCreationDay), QLatin1String(negated ? negatedComparison : comparison)),
            {value}};
    };
    switch (option) {
    case 0: // on or after
        return compare(">=", "<");
    case 1: // after
        return compare(">", "<=");
    case 2: // before
        return compare("<", ">=");
    case 3: // on or before
        return compare("<=", ">");
    case 4: // today
        return fixed("date(DocumentCreationDate) = date('now', 'localtime')",
                     "date(DocumentCreationDate) != date('now', 'localtime')", negated);
    case 5: // the last two days
        return fixed("date(DocumentCreationDate) BETWEEN date('now', 'localtime', '-2 day') AND "
                     "date('now', 'localtime')",
                     "date(DocumentCreationDate) NOT BETWEEN date('now', 'localtime', '-2 day') AND "
                     "date('now', 'localtime')",
                     negated);
    case 6: // the last seven days
        return fixed("date(DocumentCreationDate) BETWEEN date('now', 'localtime', '-7 day') AND "
                     "date('now', 'localtime')",
                     "date(DocumentCreationDate) NOT BETWEEN date('now', 'localtime', '-7 day') AND "
                     "date('now', 'localtime')",
                     negated);
    default:
        return {};
    }
}

Condition RKSmartRulesQuery::tagCondition(const QString &value, bool negated)
{
    return {QString::fromLatin1(
                negated ? "DocumentKey NOT IN (SELECT DocumentKey FROM Tags WHERE Tag = ? COLLATE NOCASE)"
                        : "DocumentKey IN (SELECT DocumentKey FROM Tags WHERE Tag = ? COLLATE NOCASE)"),
            {value}};
}

Condition RKSmartRulesQuery::conditionForRule(const QVariantMap &rule, bool negated)
{
    const int field = rule.value(kSmartFilter, -1).toInt();
    // An absent option reads as 0, as a missing number always has for these rules.
    const int option = rule.value(kSmartOption, 0).toInt();
    const QString value = rule.value(kSmartValue).toString();
    const int selection = negated ? kMatchNone : kMatchAll;
    switch (field) {
    case kFieldName:
    case kFieldSourceAddress:
    case kFieldNotes:
    case kFieldTitle:
        return titleUrlNotesQueryForFilterOption(option, value, columnNameForFilterRule(field), selection);
    case kFieldType:
        return withNumber("DocumentType = ?", "DocumentType != ?", negated, option);
    case kFieldSharedBy:
        return withNumber("DocumentKey IN (SELECT DocumentKey FROM Export WHERE PublishType = ?)",
                          "DocumentKey NOT IN (SELECT DocumentKey FROM Export WHERE PublishType = ?)",
                          negated, option);
    case kFieldCreationDate:
        return dateQueryForFilterOption(option, value, selection);
    case kFieldTag:
        return tagCondition(value, negated);
    case kFieldUntagged:
        return fixed("DocumentIsTagged = 0", "DocumentIsTagged != 0", negated);
    case kFieldAnnotated:
        return fixed("DocumentIsAnnotated = 1", "DocumentIsAnnotated != 1", negated);
    case kFieldNotAnnotated:
        return fixed("DocumentIsAnnotated = 0", "DocumentIsAnnotated != 0", negated);
    case kFieldInTrash:
        return fixed("DocumentIsInTrash = 1", "DocumentIsInTrash != 1", negated);
    case kFieldNotInTrash:
        return fixed("DocumentIsInTrash = 0", "DocumentIsInTrash != 0", negated);
    case kFieldMediaType:
        return withNumber("DocumentMediaType = ?", "DocumentMediaType != ?", negated, option);
    default:
        return {};
    }
}

namespace {

// "( c1 op c2 op ... )": every entry is followed by the operator unless it is the last, also an entry
// that gave no condition. The gap such an entry (or an empty list) leaves is refused by SQLite, so those
// rules list no documents at all rather than every document.
Condition joined(const QList<Condition> &conditions, const QString &logicalOperator)
{
    Condition result{QStringLiteral("( "), {}};
    for (qsizetype index = 0; index < conditions.size(); ++index) {
        result.sql += conditions.at(index).sql;
        result.values.append(conditions.at(index).values);
        if (index + 1 < conditions.size())
            result.sql += logicalOperator;
    }
    result.sql += QStringLiteral(" )");
    return result;
}

} // namespace

Condition RKSmartRulesQuery::createQueryForSmartRules(const QVariantMap &rules)
{
    const int selection = rules.value(kSmartFilterSelection, kMatchAny).toInt();
    const QString logicalOperator = logicalOperatorForFilterSelection(selection);
    QList<Condition> conditions;
    bool speaksOfTrash = false;
    for (const QVariant &entry : rules.value(kSmartFilterList).toList()) {
        const QVariantMap rule = entry.toMap();
        const int field = rule.value(kSmartFilter, -1).toInt();
        speaksOfTrash = speaksOfTrash || field == kFieldInTrash || field == kFieldNotInTrash;
        conditions.append(conditionForRule(rule, selection == kMatchNone));
    }
    Condition result = joined(conditions, logicalOperator);
    if (!speaksOfTrash)
        result.sql += QStringLiteral(" AND DocumentIsInTrash = 0");
    return result;
}

Condition RKSmartRulesQuery::createQueryForSearchCriteria(const QVariantMap &criteria)
{
    const int selection = criteria.value(kSmartFilterSelection, kMatchAny).toInt();
    const QString logicalOperator = logicalOperatorForFilterSelection(selection);
    QList<Condition> conditions;
    for (const QVariant &entry : criteria.value(kSmartFilterList).toList()) {
        const QVariantMap rule = entry.toMap();
        const int field = rule.value(kSmartFilter, -1).toInt();
        const QString value = rule.value(kSmartValue).toString();
        if (field == kFieldTag)
            conditions.append(tagCondition(value, selection == kMatchNone));
        else if (const QString column = columnNameForFilterRule(field); !column.isNull())
            conditions.append(titleUrlNotesQueryForFilterOption(rule.value(kSmartOption, 0).toInt(), value,
                                                                column, selection));
        else
            conditions.append(Condition{});
    }
    return joined(conditions, logicalOperator);
}

QString RKSmartRulesQuery::sortColumnForCriteria(const QVariantMap &sortCriteria, bool *ascending)
{
    const QString tag = QString::number(sortCriteria.value(QStringLiteral("SortField"), 0).toInt());
    QString column = sortColumns().value(tag).toString();
    if (!isSortableColumn(column)) {
        // An unknown tag still lists the documents, newest first as the default sort does.
        qCWarning(lcSmartRules) << "no sort column for tag" << tag << "- sorting by creation date";
        column = QStringLiteral("DocumentCreationDate");
    }
    if (ascending)
        *ascending = sortCriteria.value(QStringLiteral("SortOrder")).toInt() == kSortOrderAscending;
    return column;
}

QString RKSmartRulesQuery::createQueryForSortCriteria(const QVariantMap &sortCriteria)
{
    bool ascending = false;
    const QString column = sortColumnForCriteria(sortCriteria, &ascending);
    const QString direction = ascending ? QStringLiteral("ASC") : QStringLiteral("DESC");
    // The row order breaks ties, so equal values list the same way every time.
    return QStringLiteral("ORDER BY %1 %2, rowid %2").arg(column, direction);
}
