/*
 * Closes up a fixed pane when one of its rows goes; a row already hidden is skipped, so a repeated
 * call cannot shrink the pane twice.
 */
#include "Preferences/RKPreferenceLayout.h"

#include <QWidget>

namespace RKPreferenceLayout {

void removeRow(QWidget *pane, QWidget *row, int height)
{
    if (!pane || !row || row->isHidden())
        return;
    for (QWidget *control : pane->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (control != row && control->y() > row->y())
            control->move(control->x(), control->y() - height);
    row->hide();
    pane->setFixedHeight(pane->height() - height);
}

} // namespace RKPreferenceLayout
