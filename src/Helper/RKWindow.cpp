#include "Helper/RKWindow.h"

#include "Platform/WindowServer/DesktopSnapshot.h"
#include "Platform/WindowServer/WindowLevels.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

RKWindow::RKWindow(const QRect &contentRect, int styleMask, int backing, bool defer)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      mLevel(platform::kScreenSaverWindowLevel)
{
    (void)styleMask;
    (void)backing;
    (void)defer;
    setGeometry(contentRect);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(false);
}

RKWindow::~RKWindow() = default;

void RKWindow::setBackgroundColor(const QColor &colour)
{
    if (colour != mBackgroundColor)
        mTintedDesktop = QImage();
    mBackgroundColor = colour;
    update();
}

void RKWindow::setIgnoresMouseEvents(bool ignores)
{
    mIgnoresMouseEvents = ignores;
    setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
}

void RKWindow::orderFront()
{
    show();
    raise();
}

void RKWindow::makeKeyAndOrderFront()
{
    orderFront();
    if (mCanBecomeKeyWindow)
        activateWindow();
}

void RKWindow::orderOut()
{
    hide();
}

void RKWindow::showEvent(QShowEvent *event)
{
    mDesktopBelow = mFollowsDesktopBelow ? platform::desktopBelowClearWindow(geometry()) : QImage();
    mTintedDesktop = QImage();
    QWidget::showEvent(event);
}

namespace {

// A narrow part cut into bands of few enough rows that Qt's raster engine copies each on the painting
// thread: from 96 rows on it shares every copy out to the global thread pool and waits for all of it,
// which for the crosshair's strip a few pixels wide costs far more than the pixels, and on a busy machine
// longer than a frame. Wide parts are left whole, their pixels are worth the threads. Rows are device
// pixels.
QList<QRect> paintBands(const QRect &part, double ratio)
{
    constexpr int kRowsPerBand = 80;
    constexpr int kNarrowWidth = 256;
    if (part.isEmpty() || part.width() * ratio > kNarrowWidth || part.height() * ratio < kRowsPerBand)
        return {part};
    const int rows = std::max(1, int(kRowsPerBand / ratio));
    QList<QRect> bands;
    for (int y = part.top(); y <= part.bottom(); y += rows)
        bands.append(QRect(part.left(), y, part.width(), std::min(rows, part.bottom() + 1 - y)));
    return bands;
}

} // namespace

void RKWindow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (mDesktopBelow.isNull()) {
        painter.fillRect(rect(), mBackgroundColor);
        return;
    }
    // The overlay repaints small parts at every pointer move: the tint is laid over the desktop once.
    if (mTintedDesktop.isNull()) {
        mTintedDesktop = mDesktopBelow.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&mTintedDesktop);
        tint.fillRect(QRectF(QPointF(0, 0), mTintedDesktop.deviceIndependentSize()), mBackgroundColor);
    }
    // Part by part, with no clip: a clipped draw of the whole screen's picture costs milliseconds.
    painter.setClipping(false);
    const double ratio = mTintedDesktop.width() / double(width());
    for (const QRect &dirty : event->region()) {
        for (const QRect &part : paintBands(dirty, ratio)) {
            if (ratio == 1.0)
                painter.drawImage(part.topLeft(), mTintedDesktop, part);
            else
                painter.drawImage(
                    QRectF(part), mTintedDesktop,
                    QRectF(part.x() * ratio, part.y() * ratio, part.width() * ratio, part.height() * ratio));
        }
    }
}
