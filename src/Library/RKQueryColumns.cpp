#include "Library/RKQueryColumns.h"

#include "Library/RKDatabaseKeys.h"
#include "Library/RKSmartRulesQuery.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

using Q = RKSmartRulesQuery;

char16_t foldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// One character of the text at index (a surrogate pair counts as one), as LIKE's '_' sees it.
qsizetype characterLength(const QString &text, qsizetype index)
{
    return text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()
               ? 2
               : 1;
}

int compareValues(const RKQueryColumns::Value &a, const RKQueryColumns::Value &b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == RKQueryColumns::Value::Number)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    if (a.kind == RKQueryColumns::Value::Text) {
        const int order = std::memcmp(a.text.constData(), b.text.constData(),
                                      size_t(std::min(a.text.size(), b.text.size())));
        if (order != 0)
            return order;
        return a.text.size() < b.text.size() ? -1 : (a.text.size() > b.text.size() ? 1 : 0);
    }
    return 0;
}

} // namespace

const std::array<const char *, 11> &RKQueryColumns::sortColumns()
{
    static const std::array<const char *, 11> columns{
        "DocumentName",        "DocumentCreationDate", "DocumentType",     "DocumentMediaType",
        "DocumentTitle",       "DocumentSize",         "DocumentDuration", "DocumentIsAnnotated",
        "DocumentDescription", "DocumentURL",          "DocumentKey"};
    return columns;
}

void RKQueryColumns::clear()
{
    mRows.clear();
    mPositions.clear();
    mLoaded = false;
}

void RKQueryColumns::put(Row row)
{
    if (const auto found = mPositions.constFind(row.key); found != mPositions.constEnd()) {
        mRows[found.value()] = std::move(row);
        return;
    }
    mPositions.insert(row.key, mRows.size());
    mRows.push_back(std::move(row));
}

void RKQueryColumns::remove(const QString &key)
{
    const auto found = mPositions.constFind(key);
    if (found == mPositions.constEnd())
        return;
    const size_t position = found.value();
    mPositions.erase(found);
    if (position + 1 != mRows.size()) {
        mRows[position] = std::move(mRows.back());
        mPositions[mRows[position].key] = position;
    }
    mRows.pop_back();
}

QString RKQueryColumns::asciiLower(const QString &text)
{
    QString lowered = text;
    for (QChar &c : lowered)
        c = QChar(foldAscii(c.unicode()));
    return lowered;
}

bool RKQueryColumns::like(const QString &text, const QString &pattern)
{
    // SQLite's LIKE: '%' any run, '_' one character, ASCII letters without regard to case.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern.at(p) == u'%') {
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() && pattern.at(p) == u'_') {
            t += characterLength(text, t);
            p += characterLength(pattern, p);
        } else if (p < pattern.size() &&
                   foldAscii(pattern.at(p).unicode()) == foldAscii(text.at(t).unicode())) {
            ++t;
            ++p;
        } else if (starP >= 0) {
            p = starP;
            starT += characterLength(text, starT);
            t = starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == u'%')
        ++p;
    return p == pattern.size();
}

QStringList RKQueryColumns::dateValues(const QVariantMap &rules)
{
    QStringList values;
    for (const QVariant &entry : rules.value(kSmartFilterList).toList()) {
        const QVariantMap rule = entry.toMap();
        const int option = rule.value(kSmartOption, 0).toInt();
        if (rule.value(kSmartFilter, -1).toInt() == Q::kFieldCreationDate && option >= 0 && option <= 3)
            values.append(rule.value(kSmartValue).toString());
    }
    return values;
}

std::optional<RKQueryColumns::Condition> RKQueryColumns::textCondition(int option, const QString &value,
                                                                       QString Row::*column, bool negated)
{
    // The columns are kept with ASCII letters lowered, as LIKE and NOCASE compare them; the common
    // patterns are plain searches for a part, a start or an end.
    const auto matchLike = [=](const QString &pattern) -> Condition {
        const QString lowered = asciiLower(pattern);
        const auto plain = [](QStringView part) { return !part.contains(u'%') && !part.contains(u'_'); };
        const auto truth = [negated](bool holds) { return holds != negated ? Truth::True : Truth::False; };
        const qsizetype size = lowered.size();
        if (size >= 2 && lowered.startsWith(u'%') && lowered.endsWith(u'%') &&
            plain(QStringView(lowered).mid(1, size - 2))) {
            const std::u16string part(reinterpret_cast<const char16_t *>(lowered.constData()) + 1,
                                      size_t(size - 2));
            return [=](const Row &row) {
                const QString &text = row.*column;
                const std::u16string_view view(reinterpret_cast<const char16_t *>(text.constData()),
                                               size_t(text.size()));
                return truth(view.find(part) != std::u16string_view::npos);
            };
        }
        if (size >= 1 && lowered.startsWith(u'%') && plain(QStringView(lowered).mid(1))) {
            const QString end = lowered.mid(1);
            return [=](const Row &row) { return truth((row.*column).endsWith(end)); };
        }
        if (size >= 1 && lowered.endsWith(u'%') && plain(QStringView(lowered).left(size - 1))) {
            const QString start = lowered.left(size - 1);
            return [=](const Row &row) { return truth((row.*column).startsWith(start)); };
        }
        if (plain(lowered))
            return [=](const Row &row) { return truth(row.*column == lowered); };
        return [=](const Row &row) { return truth(like(row.*column, lowered)); };
    };
    switch (option) {
    case 0:
        return matchLike(value.isEmpty() ? QString() : u'%' + value + u'%');
    case 1:
        return matchLike(value.isEmpty() ? QString() : u'%' + value);
    case 4:
        return matchLike(value.isEmpty() ? QString() : value + u'%');
    case 2:
    case 3: {
        const bool equal = (option == 2) != negated;
        const QString lowered = asciiLower(value);
        return Condition(
            [=](const Row &row) { return (row.*column == lowered) == equal ? Truth::True : Truth::False; });
    }
    default:
        return std::nullopt;
    }
}

std::optional<RKQueryColumns::Condition> RKQueryColumns::conditionForRule(const QVariantMap &rule,
                                                                          bool negated, const Days &days)
{
    const int field = rule.value(kSmartFilter, -1).toInt();
    const int option = rule.value(kSmartOption, 0).toInt();
    const QString value = rule.value(kSmartValue).toString();
    // A comparison with a NULL column is unknown, whichever way it is asked.
    const auto compare = [](std::optional<double> Row::*column, double number, bool equal) -> Condition {
        return [=](const Row &row) {
            const auto stored = row.*column;
            if (!stored)
                return Truth::Unknown;
            return (*stored == number) == equal ? Truth::True : Truth::False;
        };
    };
    switch (field) {
    case Q::kFieldName:
        return textCondition(option, value, &Row::name, negated);
    case Q::kFieldSourceAddress:
        return textCondition(option, value, &Row::url, negated);
    case Q::kFieldNotes:
        return textCondition(option, value, &Row::notes, negated);
    case Q::kFieldTitle:
        return textCondition(option, value, &Row::title, negated);
    case Q::kFieldType:
        return compare(&Row::type, option, !negated);
    case Q::kFieldMediaType:
        return compare(&Row::mediaType, option, !negated);
    case Q::kFieldUntagged:
        return compare(&Row::tagged, 0, !negated);
    case Q::kFieldAnnotated:
        return compare(&Row::annotated, 1, !negated);
    case Q::kFieldNotAnnotated:
        return compare(&Row::annotated, 0, !negated);
    case Q::kFieldInTrash:
        return compare(&Row::inTrash, 1, !negated);
    case Q::kFieldNotInTrash:
        return compare(&Row::inTrash, 0, !negated);
    case Q::kFieldSharedBy:
        return Condition([=](const Row &row) {
            return row.shareCodes.contains(option) != negated ? Truth::True : Truth::False;
        });
    case Q::kFieldTag: {
        const QString lowered = asciiLower(value);
        return Condition([=](const Row &row) {
            return row.tags.contains(lowered) != negated ? Truth::True : Truth::False;
        });
    }
    case Q::kFieldCreationDate: {
        // Days are texts "YYYY-MM-DD": their order is the order of the days.
        const auto against = [&](const std::optional<QString> &day, const char *op) -> Condition {
            const QString comparison = QString::fromLatin1(op);
            return [=](const Row &row) {
                if (!row.creationDay || !day)
                    return Truth::Unknown;
                const int order = QString::compare(*row.creationDay, *day);
                bool holds = false;
                if (comparison == u">=")
                    holds = order >= 0;
                else if (comparison == u">")
                    holds = order > 0;
                else if (comparison == u"<")
                    holds = order < 0;
                else if (comparison == u"<=")
                    holds = order <= 0;
                else if (comparison == u"=")
                    holds = order == 0;
                else
                    holds = order != 0;
                return holds ? Truth::True : Truth::False;
            };
        };
        const auto between = [&](const std::optional<QString> &from) -> Condition {
            const auto to = days.today;
            return [=](const Row &row) {
                if (!row.creationDay || !from || !to)
                    return Truth::Unknown;
                const bool inside = *row.creationDay >= *from && *row.creationDay <= *to;
                return inside != negated ? Truth::True : Truth::False;
            };
        };
        const std::optional<QString> ruleDay = days.values.value(value);
        switch (option) {
        case 0:
            return against(ruleDay, negated ? "<" : ">=");
        case 1:
            return against(ruleDay, negated ? "<=" : ">");
        case 2:
            return against(ruleDay, negated ? ">=" : "<");
        case 3:
            return against(ruleDay, negated ? ">" : "<=");
        case 4:
            return against(days.today, negated ? "!=" : "=");
        case 5:
            return between(days.twoDaysAgo);
        case 6:
            return between(days.sevenDaysAgo);
        default:
            return std::nullopt;
        }
    }
    default:
        return std::nullopt;
    }
}

std::optional<RKQueryColumns::Condition>
RKQueryColumns::joined(const QList<std::optional<Condition>> &conditions, int selection)
{
    // Where the SQL would have a gap, or two conditions without an operator, it fails.
    if (conditions.isEmpty())
        return std::nullopt;
    for (const auto &condition : conditions) {
        if (!condition)
            return std::nullopt;
    }
    const bool any = selection == Q::kMatchAny;
    if (Q::logicalOperatorForFilterSelection(selection).isNull() && conditions.size() > 1)
        return std::nullopt;
    std::vector<Condition> parts;
    for (const auto &condition : conditions)
        parts.push_back(*condition);
    return Condition([parts, any](const Row &row) {
        Truth result = any ? Truth::False : Truth::True;
        for (const Condition &part : parts) {
            const Truth truth = part(row);
            if (any) {
                if (truth == Truth::True)
                    return Truth::True;
                if (truth == Truth::Unknown)
                    result = Truth::Unknown;
            } else {
                if (truth == Truth::False)
                    return Truth::False;
                if (truth == Truth::Unknown)
                    result = Truth::Unknown;
            }
        }
        return result;
    });
}

QStringList RKQueryColumns::listed(const Condition &condition, const QVariantMap &sortCriteria) const
{
    bool ascending = false;
    const QString column = Q::sortColumnForCriteria(sortCriteria, &ascending);
    const auto &columns = sortColumns();
    const size_t sortIndex =
        size_t(std::find_if(columns.begin(), columns.end(),
                            [&](const char *name) { return column == QLatin1String(name); }) -
               columns.begin());
    std::vector<const Row *> matching;
    for (const Row &row : mRows) {
        if (condition(row) == Truth::True)
            matching.push_back(&row);
    }
    std::sort(matching.begin(), matching.end(), [&](const Row *a, const Row *b) {
        int order = sortIndex < columns.size()
                        ? compareValues(a->sortValues[sortIndex], b->sortValues[sortIndex])
                        : 0;
        if (order == 0)
            order = a->rowid < b->rowid ? -1 : (a->rowid > b->rowid ? 1 : 0);
        return ascending ? order < 0 : order > 0;
    });
    QStringList keys;
    keys.reserve(qsizetype(matching.size()));
    for (const Row *row : matching)
        keys.append(row->key);
    return keys;
}

std::optional<QStringList> RKQueryColumns::smartRules(const QVariantMap &rules,
                                                      const QVariantMap &sortCriteria, const Days &days) const
{
    const int selection = rules.value(kSmartFilterSelection, Q::kMatchAny).toInt();
    QList<std::optional<Condition>> conditions;
    bool speaksOfTrash = false;
    for (const QVariant &entry : rules.value(kSmartFilterList).toList()) {
        const QVariantMap rule = entry.toMap();
        const int field = rule.value(kSmartFilter, -1).toInt();
        speaksOfTrash = speaksOfTrash || field == Q::kFieldInTrash || field == Q::kFieldNotInTrash;
        conditions.append(conditionForRule(rule, selection == Q::kMatchNone, days));
    }
    const auto condition = joined(conditions, selection == Q::kMatchAny ? Q::kMatchAny : Q::kMatchAll);
    if (!condition || (Q::logicalOperatorForFilterSelection(selection).isNull() && conditions.size() > 1))
        return std::nullopt;
    if (speaksOfTrash)
        return listed(*condition, sortCriteria);
    const Condition rulesHold = *condition;
    return listed(
        [rulesHold](const Row &row) {
            const Truth truth = rulesHold(row);
            if (truth == Truth::False || !row.inTrash || *row.inTrash != 0)
                return Truth::False;
            return truth;
        },
        sortCriteria);
}

std::optional<QStringList> RKQueryColumns::librarySearch(const QVariantMap &criteria,
                                                         const QVariantMap &sortCriteria) const
{
    const int selection = criteria.value(kSmartFilterSelection, Q::kMatchAny).toInt();
    const bool negated = selection == Q::kMatchNone;
    QList<std::optional<Condition>> conditions;
    for (const QVariant &entry : criteria.value(kSmartFilterList).toList()) {
        const QVariantMap rule = entry.toMap();
        const int field = rule.value(kSmartFilter, -1).toInt();
        if (field == Q::kFieldTag || !Q::columnNameForFilterRule(field).isNull())
            conditions.append(conditionForRule(rule, negated, {}));
        else
            conditions.append(std::nullopt);
    }
    const auto condition = joined(conditions, selection == Q::kMatchAny ? Q::kMatchAny : Q::kMatchAll);
    if (!condition)
        return std::nullopt;
    const Condition criteriaHold = *condition;
    return listed(
        [criteriaHold](const Row &row) {
            if (!row.inTrash || *row.inTrash != 0)
                return Truth::False;
            return criteriaHold(row);
        },
        sortCriteria);
}
