/*
 * Shows smart rules as rows of pop-ups, labels and value fields, and turns them back into a
 * dictionary. Each row holds a path of criteria through the resource's tree, and its widgets are
 * rebuilt from that path whenever a choice changes it. Row 0 is the match mode and the later rows
 * are rules. Reading back takes the ids from the path but the values from the live fields. Rules
 * with an unknown filter get no row; they are carried along and written out again.
 */
#include "Library/Views/RKSmartRuleEditor.h"

#include "Library/RKDatabaseKeys.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kFilterId = QStringLiteral("FilterId");
const QString kFilterName = QStringLiteral("FilterName");
const QString kFilterOptions = QStringLiteral("FilterOptionDisplayNames");
const QString kDisplayField = QStringLiteral("DisplayField");
const QString kDatePicker = QStringLiteral("NSDatePicker");

// A criterion without the value a row gave it.
QVariantMap bare(QVariantMap criterion)
{
    criterion.remove(kSmartValue);
    return criterion;
}

QFont smallFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSizeF(11.0);
    return font;
}

} // namespace

RKSmartRuleEditor::RKSmartRuleEditor(QWidget *parent) : RKSmartRuleEditor(RKSmartCriteriaController(), parent)
{
}

// mDefaultValues is read from the member, since the parameter has been moved from by then. Members
// are initialised in the order of their declaration, so mCriteriaController has to be declared
// first.
RKSmartRuleEditor::RKSmartRuleEditor(RKSmartCriteriaController criteria, QWidget *parent)
    : QWidget(parent), mCriteriaController(std::move(criteria)),
      mDefaultValues(mCriteriaController.defaultRules())
{
    setObjectName(QStringLiteral("smartRuleEditor"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    mRowsLayout = new QVBoxLayout;
    mRowsLayout->setSpacing(4);
    outer->addLayout(mRowsLayout);
    // The stretch takes the spare height, so the rows stay packed at the top.
    outer->addStretch(1);
}

RKSmartRuleEditor::~RKSmartRuleEditor() = default;

int RKSmartRuleEditor::numberOfChildren(const QVariant &criterion, RowType type) const
{
    // An invalid criterion stands for the root of the tree, and only there does the row type
    // matter: match modes for a compound row, filters for a simple one.
    if (!criterion.isValid())
        return int(type == RowType::Compound ? mCriteriaController.selectionCriteria().size()
                                             : mDefaultValues.value(kSmartFilter).toMap().size());
    if (criterion.typeId() == QMetaType::QVariantMap)
        return int(criterion.toMap().value(kFilterOptions).toList().size());
    return 0;
}

QVariant RKSmartRuleEditor::child(int index, const QVariant &criterion, RowType type) const
{
    QVariantList children;
    if (!criterion.isValid())
        children = type == RowType::Compound ? mCriteriaController.selectionCriteria()
                                             : mCriteriaController.filters();
    else if (criterion.typeId() == QMetaType::QVariantMap)
        children = criterion.toMap().value(kFilterOptions).toList();
    // An index out of range gives an invalid QVariant, which choose() relies on to ignore a bad
    // choice.
    return index >= 0 && index < children.size() ? children.at(index) : QVariant();
}

QWidget *RKSmartRuleEditor::displayValue(const QVariantMap &criterion, QWidget *current) const
{
    if (criterion.value(kDisplayField).toString() == kDatePicker) {
        auto *picker = new QDateEdit;
        picker->setObjectName(QStringLiteral("ruleDate"));
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setMinimumSize(100, 20);
        picker->setFont(smallFont(picker));
        // The date comes from the picker being replaced, else from the stored value, else it is
        // the present moment. A stored string that doesn't parse also leaves the present moment.
        QDateTime date = QDateTime::currentDateTime();
        if (const auto *kept = qobject_cast<const QDateEdit *>(current))
            date = kept->dateTime();
        else if (criterion.contains(kSmartValue))
            if (const QDateTime stored =
                    QDateTime::fromString(criterion.value(kSmartValue).toString(), kDatabaseDateFormat);
                stored.isValid())
                date = stored;
        picker->setDateTime(date);
        return picker;
    }
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("ruleText"));
    field->setMinimumSize(130, 19);
    field->setFont(smallFont(field));
    // Text already typed wins over the stored value, but an empty field gives way to it. A date
    // picker handed in as current fails the cast and is ignored.
    if (const auto *kept = qobject_cast<const QLineEdit *>(current); kept && !kept->text().isEmpty())
        field->setText(kept->text());
    else if (criterion.contains(kSmartValue))
        field->setText(criterion.value(kSmartValue).toString());
    return field;
}

// Completes a path by taking the first child until a criterion has none: a filter alone grows into
// filter, first option and value. An empty path starts at the root's first entry, and stays empty
// if the resource has none.
QVariantList RKSmartRuleEditor::followFirstOptions(QVariantList criteria, RowType type) const
{
    if (criteria.isEmpty())
        if (const QVariant first = child(0, QVariant(), type); first.isValid())
            criteria.append(first);
    while (!criteria.isEmpty() && numberOfChildren(criteria.last(), type) > 0)
        criteria.append(child(0, criteria.last(), type));
    return criteria;
}

int RKSmartRuleEditor::indexAmongChildren(const QVariantMap &criterion, const QVariant &parent,
                                          RowType type) const
{
    // Criteria built from stored rules may carry a value that the resource's own entries lack, so
    // both sides are compared without it; otherwise a stored criterion would not be found and its
    // pop-up would show no choice.
    const QVariantMap wanted = bare(criterion);
    for (int index = 0; index < numberOfChildren(parent, type); ++index)
        if (bare(child(index, parent, type).toMap()) == wanted)
            return index;
    return -1;
}

void RKSmartRuleEditor::removeAllRows()
{
    // The strips, with the views inside them, are deleted at once, so this must not be called from
    // a signal of a widget in a row.
    for (Row &row : mRows)
        delete row.strip;
    mRows.clear();
    mCarriedRules.clear();
}

void RKSmartRuleEditor::putNewRuleEditor()
{
    removeAllRows();
    insertRow(0, followFirstOptions({}, RowType::Compound));
    insertRow(1, followFirstOptions({}, RowType::Simple));
}

void RKSmartRuleEditor::editRules(const QVariantMap &info)
{
    removeAllRows();
    const QList<QVariantList> rows = mCriteriaController.criterionForRules(info);
    for (int row = 0; row < rows.size(); ++row)
        insertRow(row, rows.at(row));
    if (mRows.empty())
        insertRow(0, followFirstOptions({}, RowType::Compound));
    // A collection with no known rules still gets one fresh rule to edit. If it held two unknown
    // ones, saving writes three.
    if (mRows.size() == 1)
        insertRow(1, followFirstOptions({}, RowType::Simple));
    // Must come after removeAllRows(), which empties this list.
    mCarriedRules = mCriteriaController.unknownRules(info);
}

void RKSmartRuleEditor::insertRow(int row, const QVariantList &criteria)
{
    Row made;
    made.strip = new QWidget(this);
    made.strip->setObjectName(row == 0 ? QStringLiteral("ruleMatchRow") : QStringLiteral("ruleRow"));
    auto *layout = new QHBoxLayout(made.strip);
    layout->setContentsMargins(0, 0, 0, 0);
    made.criteria = criteria;
    // The row has to be in mRows before buildViews() looks it up by index. The same index is used
    // in the layout, so both keep one order.
    mRows.insert(mRows.begin() + row, made);
    mRowsLayout->insertWidget(row, made.strip);
    buildViews(row, nullptr);
}

void RKSmartRuleEditor::buildViews(int rowIndex, QWidget *keep)
{
    Row &row = mRows.at(size_t(rowIndex));
    auto *layout = static_cast<QHBoxLayout *>(row.strip->layout());
    while (QLayoutItem *item = layout->takeAt(0)) {
        // This can run inside the activated signal of a pop-up in this very row, so the old
        // widgets are deleted later, not under their own signal. The view to keep is passed over
        // because displayValue() still has to read it.
        if (QWidget *widget = item->widget(); widget && widget != keep)
            widget->deleteLater();
        // takeAt() hands the item over to the caller; deleting it does not delete its widget.
        delete item;
    }
    row.views.clear();
    row.buttons.clear();
    const RowType type = rowType(rowIndex);
    for (int place = 0; place < row.criteria.size(); ++place) {
        const QVariantMap criterion = row.criteria.at(place).toMap();
        const QVariant parent = place == 0 ? QVariant() : row.criteria.at(place - 1);
        QWidget *view = nullptr;
        // A criterion with a display field becomes a value field, one with siblings a pop-up, and
        // one without alternatives a plain label.
        if (criterion.contains(kDisplayField)) {
            view = displayValue(criterion, keep);
        } else if (numberOfChildren(parent, type) > 1) {
            auto *choices = new QComboBox;
            choices->setObjectName(QStringLiteral("ruleChoice"));
            choices->setFont(smallFont(choices));
            for (int index = 0; index < numberOfChildren(parent, type); ++index)
                choices->addItem(child(index, parent, type).toMap().value(kFilterName).toString());
            choices->setCurrentIndex(indexAmongChildren(criterion, parent, type));
            // The row is searched for when the signal comes, because inserting or removing rows
            // shifts the indexes; the place within the row is fixed for this pop-up's life.
            // activated is sent for the user's choices and not for setCurrentIndex().
            connect(choices, &QComboBox::activated, this, [this, choices, place](int choice) {
                for (int at = 0; at < rowCount(); ++at)
                    if (mRows.at(size_t(at)).views.value(place) == choices)
                        choose(at, place, choice);
            });
            view = choices;
        } else {
            auto *text = new QLabel(criterion.value(kFilterName).toString());
            text->setFont(smallFont(text));
            view = text;
        }
        row.views.append(view);
        layout->addWidget(view);
    }
    // Its contents have been copied by now. It has left the layout but is still a child of the
    // strip, so it is hidden until the deferred delete.
    if (keep) {
        keep->hide();
        keep->deleteLater();
    }
    layout->addStretch(1);
    if (type == RowType::Simple) {
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("ruleRemove"));
        remove->setText(QStringLiteral("\u2212"));
        remove->setEnabled(mRows.size() > 2);
        // The strip identifies the row, as its index may have changed since. Returning straight
        // away matters, because removeRow() alters the list being searched.
        connect(remove, &QToolButton::clicked, this, [this, strip = row.strip] {
            for (int at = 1; at < rowCount(); ++at)
                if (mRows.at(size_t(at)).strip == strip)
                    return removeRow(at);
        });
        layout->addWidget(remove);
        row.buttons.append(remove);
    }
    auto *add = new QToolButton;
    add->setObjectName(QStringLiteral("ruleAdd"));
    add->setText(QStringLiteral("+"));
    connect(add, &QToolButton::clicked, this, [this, strip = row.strip] {
        for (int at = 0; at < rowCount(); ++at)
            if (mRows.at(size_t(at)).strip == strip)
                return addRowAfter(at);
    });
    layout->addWidget(add);
    row.buttons.append(add);
    // Sent once the views and buttons are complete, so a listener that calls focusChain() gets the
    // new widgets.
    emit rowsChanged();
}

QList<QWidget *> RKSmartRuleEditor::focusChain() const
{
    // Follows the order on screen, each row's views and then its buttons. Labels are included, so
    // the caller has to filter them.
    QList<QWidget *> chain;
    for (const Row &row : mRows)
        chain.append(row.views + row.buttons);
    return chain;
}

QVariantList RKSmartRuleEditor::criteriaOfRow(int row) const
{
    return row >= 0 && row < rowCount() ? mRows.at(size_t(row)).criteria : QVariantList();
}

QList<QWidget *> RKSmartRuleEditor::viewsOfRow(int row) const
{
    return row >= 0 && row < rowCount() ? mRows.at(size_t(row)).views : QList<QWidget *>();
}

void RKSmartRuleEditor::choose(int rowIndex, int place, int choice)
{
    if (rowIndex < 0 || rowIndex >= rowCount())
        return;
    Row &row = mRows.at(size_t(rowIndex));
    const RowType type = rowType(rowIndex);
    if (place < 0 || place >= row.criteria.size())
        return;
    // Looked up before the path is cut, and an invalid result leaves the row as it was.
    const QVariant chosen = child(choice, place == 0 ? QVariant() : row.criteria.at(place - 1), type);
    if (!chosen.isValid())
        return;
    QWidget *last = row.views.isEmpty() ? nullptr : row.views.last();
    // A text or date field at the end is handed to buildViews(), so what was typed survives a
    // change of option if the new path ends in the same kind of field.
    const bool valueView = qobject_cast<QLineEdit *>(last) || qobject_cast<QDateEdit *>(last);
    // Everything from the changed place on is dropped and filled in again: choosing option y at
    // place 1 of filter, x, value keeps the filter, adds y and then follows y's first children.
    row.criteria = row.criteria.mid(0, place);
    row.criteria.append(chosen);
    row.criteria = followFirstOptions(row.criteria, type);
    if (valueView)
        row.views.removeLast();
    buildViews(rowIndex, valueView ? last : nullptr);
}

void RKSmartRuleEditor::addRowAfter(int row)
{
    // The lower bound of 1 keeps a new rule below the match mode's row, and the upper one lets it
    // go at the end.
    insertRow(std::clamp(row + 1, 1, rowCount()), followFirstOptions({}, RowType::Simple));
    // With another rule present, the one that stood alone may be removed too. The first button of
    // a rule row is its remove button, since buildViews() adds that before the plus.
    for (int at = 1; at < rowCount(); ++at)
        mRows.at(size_t(at)).buttons.first()->setEnabled(true);
}

void RKSmartRuleEditor::removeRow(int row)
{
    // The match mode's row and the last rule stay.
    if (row < 1 || row >= rowCount() || rowCount() <= 2)
        return;
    // The click comes from a button inside this strip, so the strip must outlive the signal.
    mRows.at(size_t(row)).strip->deleteLater();
    mRows.erase(mRows.begin() + row);
    // Going from three rows to two leaves a single rule, whose remove button is switched off to
    // match the guard above.
    if (rowCount() == 2)
        mRows.at(1).buttons.first()->setEnabled(false);
    emit rowsChanged();
}

// The first place of a row gives the match mode or the filter, a later one with an id gives the
// option, and one without an id marks the value. A row of filter 3, option 1 and the text "abc" is
// stored as those three entries.
QVariantMap RKSmartRuleEditor::rules() const
{
    QVariantMap stored;
    QVariantList list;
    for (int rowIndex = 0; rowIndex < rowCount(); ++rowIndex) {
        const Row &row = mRows.at(size_t(rowIndex));
        QVariantMap rule;
        QWidget *last = row.views.isEmpty() ? nullptr : row.views.last();
        for (int place = 0; place < row.criteria.size(); ++place) {
            const QVariant criterion = row.criteria.at(place);
            if (criterion.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap map = criterion.toMap();
            if (place == 0) {
                if (map.contains(kFilterId))
                    (rowIndex == 0 ? stored : rule)
                        .insert(rowIndex == 0 ? kSmartFilterSelection : kSmartFilter, map.value(kFilterId));
            } else if (rowIndex > 0 && map.contains(kFilterId)) {
                rule.insert(kSmartOption, map.value(kFilterId));
            } else if (rowIndex > 0) {
                // The criterion still holds the value as it was loaded, so the current one is read
                // from the widget. Dates are written in the format displayValue() parses.
                if (const auto *field = qobject_cast<const QLineEdit *>(last))
                    rule.insert(kSmartValue, field->text());
                else if (const auto *picker = qobject_cast<const QDateEdit *>(last))
                    rule.insert(kSmartValue, picker->dateTime().toString(kDatabaseDateFormat));
            }
        }
        if (!rule.isEmpty())
            list.append(rule);
    }
    // Carried rules go after the visible ones, whatever their place was before.
    list.append(mCarriedRules);
    stored.insert(kSmartFilterList, list);
    return stored;
}
