/*
 * Reads the smart-rules property list into a map and answers queries from it, without changing it
 * afterwards. For a stored collection, criterionForRules() and unknownRules() divide the rules
 * between them by asking filterForId(): known filters become editor rows, the others are handed
 * back untouched.
 */
#include "Library/Views/RKSmartCriteriaController.h"

#include "Global Declarations/RKSystem.h"
#include "Library/RKDatabaseKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"

namespace {

const QString kFilterOptions = QStringLiteral("FilterOptionDisplayNames");
const QString kDisplayField = QStringLiteral("DisplayField");
const QString kFilterOrder = QStringLiteral("Smart_Filter_Order");

// An index outside the list gives an empty map, which callers take as the sign to fall back or
// leave the criterion out.
QVariantMap criterionAt(const QVariantList &list, qsizetype index)
{
    return index >= 0 && index < list.size() ? list.at(index).toMap() : QVariantMap();
}

QVariantList storedRules(const QVariantMap &info)
{
    return info.value(kSmartRules).toMap().value(kSmartFilterList).toList();
}

} // namespace

QString RKSmartCriteriaController::resourceName()
{
    // The older systems' resource, when there is one; both name the same filters here.
    const QString older = QStringLiteral("SmartRulesInfoForMountainLion");
    if (RKSystem::OSVersion() <= kOSVersion10_8 &&
        !platform::Bundle::mainBundle().pathForResource(older, QStringLiteral("plist")).isEmpty())
        return older;
    return QStringLiteral("SmartRulesInfo");
}

// If the file's root is not a dictionary, toMap() leaves the rules empty, and filters() and
// selectionCriteria() then return empty lists.
RKSmartCriteriaController::RKSmartCriteriaController()
    : RKSmartCriteriaController(
          platform::PropertyList::readFile(
              platform::Bundle::mainBundle().pathForResource(resourceName(), QStringLiteral("plist")))
              .toMap())
{
}

RKSmartCriteriaController::RKSmartCriteriaController(QVariantMap defaultRules)
    : mDefaultRules(std::move(defaultRules))
{
}

QVariantList RKSmartCriteriaController::selectionCriteria() const
{
    return mDefaultRules.value(kSmartFilterSelection).toList();
}

// A map can't hold the display order, so a separate list of ids supplies it. An id without a
// filter is skipped; a filter missing from that list is not offered here, yet filterForId() still
// finds it.
QVariantList RKSmartCriteriaController::filters() const
{
    const QVariantMap all = mDefaultRules.value(kSmartFilter).toMap();
    QVariantList ordered;
    for (const QVariant &id : mDefaultRules.value(kFilterOrder).toList())
        if (const QVariant filter = all.value(id.toString()); filter.isValid())
            ordered.append(filter);
    return ordered;
}

// The keys are strings, so id 7 is looked up as "7".
QVariantMap RKSmartCriteriaController::filterForId(int filterId) const
{
    return mDefaultRules.value(kSmartFilter).toMap().value(QString::number(filterId)).toMap();
}

QList<QVariantList> RKSmartCriteriaController::criterionForRules(const QVariantMap &info) const
{
    const QVariantMap rules = info.value(kSmartRules).toMap();
    const QVariantList selections = selectionCriteria();
    QList<QVariantList> rows;
    // Stored rules come from older versions too: a mode past the end reads as the first.
    QVariantMap selection = criterionAt(selections, rules.value(kSmartFilterSelection).toInt());
    if (selection.isEmpty())
        selection = criterionAt(selections, 0);
    QVariantList first{selection};
    if (const QVariantMap text = criterionAt(selection.value(kFilterOptions).toList(), 0); !text.isEmpty())
        first.append(text);
    rows.append(first);

    for (const QVariant &entry : storedRules(info)) {
        const QVariantMap rule = entry.toMap();
        // The default of -1 keeps a rule without a filter key from being read as filter 0.
        const QVariantMap filter = filterForId(rule.value(kSmartFilter, -1).toInt());
        if (filter.isEmpty())
            continue;
        QVariantList row{filter};
        const QVariantList options = filter.value(kFilterOptions).toList();
        const int optionIndex = rule.value(kSmartOption, -1).toInt();
        // With three options, a stored index of 5 gives an empty map and so the first option; a
        // missing index does the same through -1.
        QVariantMap option = optionIndex >= 0 ? criterionAt(options, optionIndex) : QVariantMap();
        if (option.isEmpty())
            option = criterionAt(options, 0);
        // Takes the criterion by value, so the stored value goes into a copy and never into the
        // shared resource map.
        const auto withValue = [&rule](QVariantMap criterion) {
            if (rule.contains(kSmartValue))
                criterion.insert(kSmartValue, rule.value(kSmartValue));
            return criterion;
        };
        if (!option.isEmpty()) {
            // An option with a display field is itself the value, giving filter and value;
            // otherwise its first child follows, giving filter, option and value.
            row.append(option.contains(kDisplayField) ? withValue(option) : option);
            if (const QVariantMap value = criterionAt(option.value(kFilterOptions).toList(), 0);
                !value.isEmpty())
                row.append(withValue(value));
        }
        rows.append(row);
    }
    return rows;
}

QVariantList RKSmartCriteriaController::unknownRules(const QVariantMap &info) const
{
    QVariantList unknown;
    // This test must match the one in criterionForRules(): a rule skipped there and not collected
    // here would be lost on saving, and one taken by both would be stored twice.
    for (const QVariant &entry : storedRules(info))
        if (filterForId(entry.toMap().value(kSmartFilter, -1).toInt()).isEmpty())
            unknown.append(entry);
    return unknown;
}
