/*
 * Paints a combo box from three images and a title, while QComboBox keeps the list and the
 * selection. The constructor and changeEvent write the enabled or disabled state into the cell,
 * and paintEvent reads images and colour back from it.
 */
#include "UI/RKPopUpButton.h"

#include "UI/RKThreeSlicePainter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

QFont titleFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

} // namespace

RKPopUpButton::RKPopUpButton(QWidget *parent) : QComboBox(parent)
{
    mCell.setButtonState(isEnabled() ? RKPopUpButtonCell::kNormalState : RKPopUpButtonCell::kDisabledState);
}

QRect RKPopUpButton::titleRect() const
{
    // Between the caps, whose right one holds the arrows.
    const RKPopUpButtonCell::Images &normal = mCell.normalImages();
    // The normal caps set the margins in every state, so the title does not shift when the images
    // change. Caps 8 and 20 wide leave 72 of 100 pixels, starting at x = 8.
    return rect().adjusted(normal.left.width(), 0, -normal.right.width(), 0);
}

void RKPopUpButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Called once per paint: after a clicked look, a second call would return the normal images.
    const RKPopUpButtonCell::Images &images = mCell.imagesForDrawing();
    RKThreeSlicePainter::draw(painter, QRectF(rect()), images.left, images.middle, images.right,
                              RKThreeSlicePainter::Heights::Stretch);
    QColor colour = mCell.textColor().value_or(palette().color(QPalette::ButtonText));
    if (!isEnabled())
        colour.setAlphaF(0.5f);
    painter.setPen(colour);
    const QFont font = titleFont();
    painter.setFont(font);
    const QRect title = titleRect();
    painter.drawText(title, int(mAlignment | Qt::AlignVCenter),
                     QFontMetrics(font).elidedText(currentText(), Qt::ElideRight, title.width()));
}

void RKPopUpButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        mCell.setButtonState(isEnabled() ? RKPopUpButtonCell::kNormalState
                                         : RKPopUpButtonCell::kDisabledState);
    QComboBox::changeEvent(event);
}
