/*
 * Wraps one overlay window and the selection view filling it, and places both from a frame in
 * screen space. The frame goes through display and root space to Qt's global coordinates for the
 * window, while its origin becomes the view's translation. revealDesktop() uses that translation
 * again to find which part of the saved desktop picture lies under the area being drawn.
 */
#include "Helper/RKCaptureWindow.h"

#include "Engine/RKSelectionView.h"
#include "Helper/RKWindow.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/WindowServer/WindowServer.h"

#include <QPainter>

QRect RKCaptureWindow::globalRectForScreenRect(const QRectF &screenRect)
{
    // Without a server there is nothing to convert with, and the rectangle is only rounded
    // outwards to whole numbers.
    const std::shared_ptr<platform::WindowServer> server = platform::WindowServer::shared();
    if (!server)
        return screenRect.toAlignedRect();
    const platform::DisplayGeometry space = server->geometry();
    const QRectF display = space.screenToDisplay(screenRect);
    const double ratio = server->devicePixelRatio();
    // Only the corner passes through root space and is divided by the ratio; the size stays as
    // display space gives it. At a ratio of 2 a root corner of (3840, 0) becomes (1920, 0).
    const QPointF topLeft = space.displayToRoot(display.topLeft()) / ratio;
    return QRectF(topLeft, display.size()).toAlignedRect();
}

RKCaptureWindow::RKCaptureWindow(const QRectF &frame, QScreen *screen)
    : mCaptureWindow(std::make_unique<RKWindow>(globalRectForScreenRect(frame))), mFrame(frame)
{
    (void)screen;
    mSelectionView = new RKSelectionView(QRect(QPoint(0, 0), frame.size().toSize()), mCaptureWindow.get());
    mSelectionView->setTranslation(frame.topLeft());
}

RKCaptureWindow::~RKCaptureWindow()
{
    // The view goes with its window.
    mSelectionView = nullptr;
}

void RKCaptureWindow::setDrawingDelegate(RKSelectionViewDelegate *delegate)
{
    mSelectionView->setViewDelegate(delegate);
}

void RKCaptureWindow::makeKeyWindow()
{
    mSelectionView->resetCursorRects();
    mCaptureWindow->makeKeyAndOrderFront();
    // The rectangle is in the view's own coordinates, so it starts at zero wherever the window
    // stands.
    mSelectionView->setNeedsDisplayInRect(QRectF(QPointF(0, 0), mFrame.size()));
}

// Gives the view the focus inside its window and raises the window, but does not make it the key
// window; makeKeyWindow() does that, for the one window that is to have it.
void RKCaptureWindow::makeKeyAndOrderFront()
{
    mSelectionView->setFocus();
    mCaptureWindow->orderFront();
}

void RKCaptureWindow::orderOut()
{
    mSelectionView->setDefaultCursor();
    mCaptureWindow->orderOut();
}

bool RKCaptureWindow::isVisible() const
{
    return mCaptureWindow->isVisible();
}

QColor RKCaptureWindow::backgroundColor() const
{
    return mCaptureWindow->backgroundColor();
}

void RKCaptureWindow::setBackgroundColor(const QColor &colour)
{
    mCaptureWindow->setBackgroundColor(colour);
}

// enableMouseMovedEvents() undoes only the first half of this: the window goes on ignoring mouse
// events.
void RKCaptureWindow::disableMouseEvents()
{
    disableMouseMovedEvents();
    mCaptureWindow->setIgnoresMouseEvents(true);
}

void RKCaptureWindow::disableMouseMovedEvents()
{
    mCaptureWindow->setAcceptsMouseMovedEvents(false);
}

void RKCaptureWindow::enableMouseMovedEvents()
{
    mCaptureWindow->setAcceptsMouseMovedEvents(true);
}

// The window, the view's size and its translation must change together, or the contents would be
// drawn for the old place.
void RKCaptureWindow::setFrame(const QRectF &frame)
{
    mFrame = frame;
    mCaptureWindow->setGeometry(globalRectForScreenRect(frame));
    mSelectionView->setGeometry(QRect(QPoint(0, 0), frame.size().toSize()));
    mSelectionView->setTranslation(frame.topLeft());
    mCaptureWindow->update();
}

namespace {

// The part of a picture lying under a rectangle, when the picture covers the frame (both y up), sharing
// the picture's pixels; null when nothing of it lies there.
QImage pictureUnder(const QImage &picture, const QRectF &frame, const QRectF &part, QRectF *placed)
{
    // Example: a picture 3840 wide over the frame (0, 0, 1920, 1080) has ratio 2. The part (100,
    // 100, 200, 50) then gives the pixels x 200, y (1080 - 100 - 50) * 2 = 1860, 400 by 100, and
    // is placed back at y 1080 - 1960 / 2 = 100.
    const double ratio = picture.width() / frame.width();
    const QRectF inFrame = part.intersected(frame);
    // Whole pixels of the picture, measured from its top row.
    const QRect pixels = QRectF((inFrame.x() - frame.x()) * ratio,
                                (frame.y() + frame.height() - inFrame.y() - inFrame.height()) * ratio,
                                inFrame.width() * ratio, inFrame.height() * ratio)
                             .toAlignedRect()
                             .intersected(picture.rect());
    if (pixels.isEmpty())
        return QImage();
    *placed = QRectF(frame.x() + pixels.x() / ratio,
                     frame.y() + frame.height() - (pixels.y() + pixels.height()) / ratio,
                     pixels.width() / ratio, pixels.height() / ratio);
    // The address below counts four bytes to a pixel, so a picture of another depth is copied
    // instead.
    if (picture.depth() != 32)
        return picture.copy(pixels);
    // This image does not own its pixels: it keeps the whole picture's row length and is valid
    // only while that picture lives unchanged.
    return QImage(picture.constBits() + pixels.y() * picture.bytesPerLine() + pixels.x() * 4, pixels.width(),
                  pixels.height(), picture.bytesPerLine(), picture.format());
}

} // namespace

void revealDesktop(platform::GraphicsContext &context, RKSelectionView *view,
                   const platform::BezierPath &area, const QRectF &within)
{
    // Null without a view, or when its top-level window is not an RKWindow; the area is then
    // cleared.
    const auto *window = view ? dynamic_cast<const RKWindow *>(view->window()) : nullptr;
    context.saveGraphicsState();
    context.clipToPath(area);
    if (window && !window->desktopBelow().isNull()) {
        // The picture covers the window, whose bottom-left corner is the view's translation. Only what
        // lies under the part being repainted is drawn: the picture is a whole screen.
        const QImage &desktop = window->desktopBelow();
        // The frame comes from the translation and the window's size, the same screen space that
        // the area and the repainted part are in.
        const QRectF frame(view->translation(), QSizeF(window->size()));
        QRectF placed;
        const QImage part = pictureUnder(desktop, frame, within.isNull() ? frame : within, &placed);
        // Copy replaces the dimming already drawn there instead of blending with it.
        context.setBlendMode(platform::BlendMode::Copy);
        if (!part.isNull())
            context.drawImage(part, placed);
    } else {
        // Clear leaves the pixels transparent, so a compositing manager shows the desktop through
        // them.
        context.setBlendMode(platform::BlendMode::Clear);
        context.fillPath(area);
    }
    // Takes back both the clip and the blend mode, which would otherwise affect what is drawn
    // next.
    context.restoreGraphicsState();
}
