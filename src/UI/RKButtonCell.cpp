#include "UI/RKButtonCell.h"

#include "Global Declarations/QuartzUtilities.h"
#include "Global Declarations/RKUtilities.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr double kTitleStrip = 12.0;
constexpr double kPlateInset = 2.0;
constexpr double kRule = 6.0;

} // namespace

QRectF RKButtonCell::plateRect(const QRectF &frame)
{
    return QRectF(frame.x(), frame.y(), frame.width(), frame.height() - kTitleStrip)
        .adjusted(kPlateInset, kPlateInset, -kPlateInset, -kPlateInset);
}

QRectF RKButtonCell::thumbnailRect(const QRectF &frame) const
{
    const QRectF plate = plateRect(frame);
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

void RKButtonCell::drawInteriorWithFrame(QPainter &painter, const QRectF &frame, bool on,
                                         const QString &title) const
{
    const bool selected = on && !mCIImage.isNull();
    const QImage plate =
        GetCGImageNamed(selected ? (mIsDeactive ? kSelectedDisabledPlateImage : kSelectedPlateImage)
                                 : (mIsDeactive ? kDisabledPlateImage : kPlateImage));
    if (!plate.isNull())
        painter.drawImage(plateRect(frame), plate);
    if (!mCIImage.isNull())
        painter.drawImage(thumbnailRect(frame), mCIImage);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double titleWidth = QFontMetricsF(font).horizontalAdvance(title);
    painter.drawText(QRectF(frame.x() + (frame.width() - titleWidth) / 2, frame.bottom() - kTitleStrip,
                            frame.width(), kTitleStrip),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
}
