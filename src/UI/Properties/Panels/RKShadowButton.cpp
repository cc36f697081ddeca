/*
 * Paints the whole button in paintEvent without the base class, using the font set in the
 * constructor, which sizeHint also measures.
 */
#include "UI/Properties/Panels/RKShadowButton.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

RKShadowButton::RKShadowButton(const QString &title, QWidget *parent) : QPushButton(title, parent)
{
    QFont bold = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    bold.setPointSizeF(10.0);
    bold.setBold(true);
    setFont(bold);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize RKShadowButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The margins are shared by both sides of the centred title: 12 pixels left and right, 5 above
    // and below.
    return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 10};
}

void RKShadowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward puts the one-pixel outline on whole pixels and inside the widget: at
    // width 100 it runs from 0.5 to 99.5.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The button's picture: a rounded blue plate lit from above, deeper while pressed, grey when off.
    QLinearGradient plate(frame.topLeft(), frame.bottomLeft());
    // Tested first, so a disabled button is grey even if it is down.
    if (!isEnabled()) {
        plate.setColorAt(0, QColor(170, 174, 180));
        plate.setColorAt(1, QColor(140, 144, 150));
    } else if (isDown()) {
        plate.setColorAt(0, QColor(34, 74, 138));
        plate.setColorAt(1, QColor(22, 52, 104));
    } else {
        plate.setColorAt(0, QColor(84, 134, 206));
        plate.setColorAt(1, QColor(44, 92, 166));
    }
    QPainterPath outline;
    outline.addRoundedRect(frame, 5, 5);
    painter.fillPath(outline, plate);
    painter.setPen(QPen(QColor(20, 40, 80, 160), 1));
    painter.drawPath(outline);
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
