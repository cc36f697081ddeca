/*
 * Replaces QLabel's painting with a single style call for plain text; pixmaps and rich text are
 * not rendered.
 */
#include "Document/RKCustomCellInExportUI.h"

#include <QPainter>
#include <QStyle>

void RKCustomCellInExportUI::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, interiorFrame(contentsRect()), int(alignment()), palette(), isEnabled(),
                          text(), foregroundRole());
}
