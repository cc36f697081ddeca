/*
 * Keeps two gradient pairs for the selected row and hands RKCustomCell the one that fits the
 * focus, while text typed in a cell goes on to the controller.
 */
#include "UI/RKCustomTableViewSelection.h"

#include "UI/RKCustomCell.h"

#include <QHeaderView>

RKCustomTableViewSelection::RKCustomTableViewSelection(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new RKCustomCell(this));
    setSelectionBehavior(SelectRows);
    setFocusPolicy(Qt::StrongFocus);
}

void RKCustomTableViewSelection::setActiveGradientBeginningColor(const QColor &begin, const QColor &end)
{
    mActiveGradient = {begin, end};
    // Rows are painted on the viewport, so that is what has to be updated.
    viewport()->update();
}

void RKCustomTableViewSelection::setInActiveGradientBeginningColor(const QColor &begin, const QColor &end)
{
    mInactiveGradient = {begin, end};
    viewport()->update();
}

std::pair<QColor, QColor> RKCustomTableViewSelection::selectionGradient() const
{
    return hasFocus() ? mActiveGradient : mInactiveGradient;
}

void RKCustomTableViewSelection::textDidChange(const QString &text)
{
    if (mController)
        mController->accountNameChangedNotification(text);
}

void RKCustomTableViewSelection::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // selectionGradient depends on the focus, so the selected row has to be drawn again.
    viewport()->update();
}

void RKCustomTableViewSelection::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}
