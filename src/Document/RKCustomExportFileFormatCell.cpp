/*
 * Paints the combo box from one style option with a shortened rectangle; box and label share it,
 * so the text stays aligned.
 */
#include "Document/RKCustomExportFileFormatCell.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

void RKCustomExportFileFormatCell::paintEvent(QPaintEvent *)
{
    // The pop-up's own drawing, in the smaller frame.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.rect = interiorFrame(option.rect);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
