#include "UI/RKButtonCell.h"

#include "Global Declarations/QuartzUtilities.h"
#include "Global Declarations/RKUtilities.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kPlateInset = 2.0;
constexpr double kRule = 6.0;

} // namespace

QRectF RKButtonCell::plateRect(const QRectF &frame, double titleStrip)
{
    return QRectF(frame.x(), frame.y(), frame.width(), frame.height() - titleStrip)
        .adjusted(kPlateInset, kPlateInset, -kPlateInset, -kPlateInset);
}

QRectF RKButtonCell::thumbnailRect(const QRectF &frame, double titleStrip) const
{
    const QRectF plate = plateRect(frame, titleStrip);
    if (mCIImage.isNull())
        return {};
    QRectF thumb = rectCenteredInRect(scaledViewPortSize(QSizeF(mCIImage.size()), plate.size()), plate);
    // A thumbnail that comes closer than 6 points to the plate's origin edges is drawn 6 points in.
    if (thumb.x() - plate.x() < kRule)
        thumb.adjust(kRule, 0, -kRule, 0);
    if (thumb.y() - plate.y() < kRule)
        thumb.adjust(0, kRule, 0, -kRule);
    return thumb;
}

QSize RKButtonCell::cellSizeFor(QSize thumbnail, double titleStrip)
{
    const double margin = 2 * (kPlateInset + kRule);
    return QSize(thumbnail.width() + int(margin), thumbnail.height() + int(margin + std::ceil(titleStrip)));
}

void RKButtonCell::drawInteriorWithFrame(QPainter &painter, const QRectF &frame, bool on,
                                         const QString &title) const
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    drawInteriorWithFrame(painter, frame, on, title, font, kTitleStrip);
}

void RKButtonCell::drawInteriorWithFrame(QPainter &painter, const QRectF &frame, bool on,
                                         const QString &title, const QFont &font, double titleStrip) const
{
    const bool selected = on && !mCIImage.isNull();
    const QImage plate =
        GetCGImageNamed(selected ? (mIsDeactive ? kSelectedDisabledPlateImage : kSelectedPlateImage)
                                 : (mIsDeactive ? kDisabledPlateImage : kPlateImage));
    if (!plate.isNull())
        painter.drawImage(plateRect(frame, titleStrip), plate);
    if (!mCIImage.isNull())
        painter.drawImage(thumbnailRect(frame, titleStrip), mCIImage);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Each line centred in its own band of the strip along the frame's bottom.
    const QStringList lines = title.split(QLatin1Char('\n'));
    const QFontMetricsF metrics(font);
    const double band = titleStrip / double(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double lineWidth = metrics.horizontalAdvance(lines[i]);
        painter.drawText(QRectF(frame.x() + (frame.width() - lineWidth) / 2,
                                frame.bottom() - titleStrip + band * double(i), frame.width(), band),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    }
}

RKButtonCellButton::RKButtonCellButton(QWidget *parent) : QToolButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
}

void RKButtonCellButton::setTitleStrip(double height)
{
    mTitleStrip = height;
    update();
}

const RKButtonCell &RKButtonCellButton::cell()
{
    mCell.setCIImage(icon().isNull() ? QImage() : icon().pixmap(iconSize()).toImage());
    mCell.setDeactiveState(!isEnabled());
    return mCell;
}

void RKButtonCellButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    cell().drawInteriorWithFrame(painter, QRectF(rect()), isChecked(), text(), font(), mTitleStrip);
}
