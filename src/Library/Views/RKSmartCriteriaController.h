#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The smart-rules resource and the stored rules of a smart collection turned into the criteria of the rule
// editor's rows. No widgets: the editor asks, the tests read.
//
// A criterion is a dictionary with "FilterId" (stored in the rules; options and match modes are indexes into
// their arrays), "FilterName" (the text shown), "FilterOptionDisplayNames" (what may follow it in a row) and,
// on a value, "DisplayField" (the kind of view: "NSDatePicker" for a date, else text).
class RKSmartCriteriaController {
public:
    // The application's resource.
    RKSmartCriteriaController();
    explicit RKSmartCriteriaController(QVariantMap defaultRules);

    const QVariantMap &defaultRules() const { return mDefaultRules; }
    static QString resourceName();

    QVariantList selectionCriteria() const;
    // The filters in the order they are offered.
    QVariantList filters() const;
    // The filter a stored rule names, or an empty dictionary when the resource has none of that id.
    QVariantMap filterForId(int filterId) const;

    // One criteria list per row: the match mode's row first, then one per rule the resource knows, each
    // value criterion carrying the rule's "Smart_Value". An out-of-range match mode reads as the first one,
    // an out-of-range option as the filter's first option.
    QList<QVariantList> criterionForRules(const QVariantMap &info) const;
    // The stored rules whose filter the resource does not know: they have no row, and are kept as they are.
    QVariantList unknownRules(const QVariantMap &info) const;

private:
    QVariantMap mDefaultRules;
};
