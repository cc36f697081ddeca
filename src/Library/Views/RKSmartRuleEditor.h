#pragma once

#include "Library/Views/RKSmartCriteriaController.h"

#include <QVariant>
#include <QWidget>
#include <vector>

class QVBoxLayout;

// The rule editor of the smart-collection sheet: a first row choosing how the rules combine, then one row
// per rule, each a chain of choices taken from the smart-rules resource (filter, option) ending in a text
// field or a date picker where the option asks for a value. Rows are added and removed with their + and −
// buttons. Turns its rows into stored rules and stored rules back into rows.
class RKSmartRuleEditor : public QWidget {
    Q_OBJECT

public:
    enum class RowType { Simple, Compound };

    explicit RKSmartRuleEditor(QWidget *parent = nullptr);
    RKSmartRuleEditor(RKSmartCriteriaController criteria, QWidget *parent = nullptr);
    ~RKSmartRuleEditor() override;

    // What may stand at the start of a row (no criterion) or after a criterion.
    int numberOfChildren(const QVariant &criterion, RowType type) const;
    QVariant child(int index, const QVariant &criterion, RowType type) const;
    // The view of a value criterion. It keeps what the row's current last view holds when that is a view of
    // the same kind with something in it, else it shows the criterion's stored value.
    QWidget *displayValue(const QVariantMap &criterion, QWidget *current) const;

    // The match-mode row and one new rule row.
    void putNewRuleEditor();
    // The rows of a collection's stored rules ("SmartRules" of the dictionary).
    void editRules(const QVariantMap &info);
    QVariantMap rules() const;

    int rowCount() const { return int(mRows.size()); }
    QVariantList criteriaOfRow(int row) const;
    QList<QWidget *> viewsOfRow(int row) const;
    // As a person picks the choice at a place of a row's chain: what follows it starts from its first option.
    void choose(int row, int place, int choice);
    void addRowAfter(int row);
    void removeRow(int row);
    // What the keyboard goes through, row by row: the choices, the value, then the row's buttons.
    QList<QWidget *> focusChain() const;

signals:
    void rowsChanged();

private:
    struct Row {
        QWidget *strip = nullptr;
        QVariantList criteria;
        QList<QWidget *> views;
        // The row's − (none on the first row) and + buttons.
        QList<QWidget *> buttons;
    };
    RowType rowType(int row) const { return row == 0 ? RowType::Compound : RowType::Simple; }
    // The criteria from 'start' on down the first options, as a fresh row has them.
    QVariantList followFirstOptions(QVariantList criteria, RowType type) const;
    int indexAmongChildren(const QVariantMap &criterion, const QVariant &parent, RowType type) const;
    void insertRow(int row, const QVariantList &criteria);
    // Makes the row's views for its criteria; 'keep' is the old last view whose value may carry over.
    void buildViews(int row, QWidget *keep);
    void removeAllRows();

    RKSmartCriteriaController mCriteriaController;
    QVariantMap mDefaultValues;
    QVBoxLayout *mRowsLayout = nullptr;
    std::vector<Row> mRows;
    // Stored rules whose filter the resource does not know: no row shows them, and they stay.
    QVariantList mCarriedRules;
};
