/*
 * Builds and places two button panels, one for a chosen display and one for a chosen area; the
 * command panel type decides which one the general calls act on. A show call builds its panel on
 * first use, remembers the display or area, computes a frame in screen space and moves the window
 * to it. An animated close empties the panel at once and leaves a timer to hide the window, which
 * a later show can stop. The buttons pass their clicks to the delegate.
 */
#include "Helper/RKCaptureCommandPanel.h"

#include "Capture/RKCaptureShapeObject.h"
#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Helper/RKHelperWidgets.h"
#include "Platform/Foundation/Localization.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

// The least sizes; fitPanel enlarges a panel whose buttons need more.
constexpr QSize kFullScreenPanelSize{180, 48};
constexpr QSize kSelectionPanelSize{120, 36};

// A borderless panel above everything that never takes the keyboard from the overlay.
QWidget *assistantWindow(QSize size)
{
    auto *window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                            Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->resize(size);
    return window;
}

// The window takes the size its buttons need (at least the given one) and keeps it: the panel's frame,
// which places it and answers what lies on it, must be the window's own.
QSize fitPanel(QWidget *window, QSize least)
{
    // Call this after the last button is added, since the hint counts the buttons present. The
    // larger value wins on each side: a hint of 200 by 30 against 180 by 48 gives 200 by 48.
    const QSize size = window->sizeHint().expandedTo(least);
    window->setFixedSize(size);
    return size;
}

QWidget *contentView(QWidget *window)
{
    // The dark background belongs to this inner view and not to the translucent window, so hiding
    // the view empties the panel while the window itself is still up.
    auto *view = new QWidget(window);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, QColor(30, 30, 30, 220));
    view->setPalette(palette);
    auto *layout = new QHBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return view;
}

QPushButton *panelButton(QWidget *view, const QString &title)
{
    auto *button = new QPushButton(title, view);
    button->setFocusPolicy(Qt::NoFocus);
    // The view must already have its layout, which is why the load methods create one before they
    // add a button.
    view->layout()->addWidget(button);
    return button;
}

QTimer *orderOutTimer(QObject *owner, QWidget *window)
{
    // The owner frees the timer, while the window is the receiver of the signal, so a deleted
    // window is no longer called.
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setInterval(RKCaptureCommandPanel::kFadeOutMilliseconds);
    QObject::connect(timer, &QTimer::timeout, window, &QWidget::hide);
    return timer;
}

} // namespace

RKCaptureCommandPanel::RKCaptureCommandPanel() = default;

RKCaptureCommandPanel::~RKCaptureCommandPanel()
{
    // The windows have no parent, so they are deleted here; their views and buttons go with them.
    delete mFullScreenCommandPanel;
    delete mSelectionCommandPanel;
}

void RKCaptureCommandPanel::loadFullScreenPanel()
{
    if (mFullScreenCommandPanel)
        return;
    mFullScreenCommandPanel = assistantWindow(kFullScreenPanelSize);
    mFullScreenView = contentView(mFullScreenCommandPanel);
    new QHBoxLayout(mFullScreenView);
    mFullScreenCaptureButton = panelButton(mFullScreenView, QStringLiteral("Capture"));
    connect(mFullScreenCaptureButton, &QPushButton::clicked, this, &RKCaptureCommandPanel::capture);
    mFullScreenOrderOut = orderOutTimer(this, mFullScreenCommandPanel);
    mFullScreenFrame = QRectF(QPointF(0, 0), QSizeF(fitPanel(mFullScreenCommandPanel, kFullScreenPanelSize)));
}

void RKCaptureCommandPanel::loadSelectionPanel()
{
    if (mSelectionCommandPanel)
        return;
    mSelectionCommandPanel = assistantWindow(kSelectionPanelSize);
    mSelectionCaptureView = contentView(mSelectionCommandPanel);
    new QHBoxLayout(mSelectionCaptureView);
    mCaptureButton = panelButton(mSelectionCaptureView, QStringLiteral("Capture"));
    mTimedCapture = panelButton(mSelectionCaptureView, QStringLiteral("Timer"));
    connect(mCaptureButton, &QPushButton::clicked, this, &RKCaptureCommandPanel::capture);
    connect(mTimedCapture, &QPushButton::clicked, this, &RKCaptureCommandPanel::timedCapture);
    mSelectionOrderOut = orderOutTimer(this, mSelectionCommandPanel);
    mSelectionFrame = QRectF(QPointF(0, 0), QSizeF(fitPanel(mSelectionCommandPanel, kSelectionPanelSize)));
}

QRectF RKCaptureCommandPanel::panelFrame(QWidget *window) const
{
    return window == mFullScreenCommandPanel ? mFullScreenFrame : mSelectionFrame;
}

void RKCaptureCommandPanel::setFrameOrigin(QWidget *window, QPointF origin)
{
    // The frame is updated first and the window follows from it, as hit tests use the frame. The
    // origin is the corner with the smallest x and y, which is the bottom left in screen space.
    QRectF &frame = window == mFullScreenCommandPanel ? mFullScreenFrame : mSelectionFrame;
    frame.moveTo(origin);
    window->setGeometry(mScreenUtility ? mScreenUtility->widgetGeometryForScreenRect(frame)
                                       : frame.toAlignedRect());
}

void RKCaptureCommandPanel::orderFront(QWidget *window)
{
    window->show();
    window->raise();
}

// Full-screen panel

void RKCaptureCommandPanel::showOnDisplay(uint32_t displayID, bool animated)
{
    // Display 0 stands for no display. Asking again for the display already remembered changes
    // nothing.
    if (mCommandPanelType != 0 || displayID == mCachedDisplayId)
        return;
    loadFullScreenPanel();
    // This must come before the new id is stored, because the cached id tells whether the panel
    // still belongs to another display. After an animated close it is 0 and the window may still
    // await its timer.
    if (mCachedDisplayId != 0)
        closeAnimated(false);
    else if (mFullScreenCommandPanel->isVisible())
        mFullScreenOrderOut->stop(); // shown again while fading out: it stays
    mCachedDisplayId = displayID;
    showFullScreenCommandPanelAnimated(animated);
}

void RKCaptureCommandPanel::showFullScreenCommandPanelAnimated(bool animated)
{
    loadFullScreenPanel();
    const qsizetype count = mDatasource ? mDatasource->objectContainerCount() : 0;
    mFullScreenCaptureButton->setToolTip(platform::localized(
        count < 2 ? QStringLiteral("CAPTURE_SELECTED_SCREEN") : QStringLiteral("CAPTURE_SELECTED_SCREENS")));
    if (mScreenUtility && mScreenUtility->windowServer()) {
        const std::shared_ptr<platform::WindowServer> &server = mScreenUtility->windowServer();
        const QRectF display = server->geometry().displayToScreen(server->display(mCachedDisplayId).bounds);
        // Centred: on a display 1920 by 1080 at the origin, a panel of 180 by 48 gets its origin
        // at 870, 516.
        const QSizeF size = mFullScreenFrame.size();
        setFrameOrigin(mFullScreenCommandPanel,
                       QPointF(display.x() + display.width() / 2.0 - size.width() / 2.0,
                               display.y() + display.height() / 2.0 - size.height() / 2.0));
    }
    if (animated)
        mFullScreenView->setHidden(false);
    orderFront(mFullScreenCommandPanel);
}

void RKCaptureCommandPanel::closeFullScreenCommandPanelAnimated(bool animated)
{
    if (!mFullScreenCommandPanel)
        return;
    if (animated) {
        // Forgetting the display lets the next show on the same display pass the check in
        // showOnDisplay.
        mCachedDisplayId = 0;
        mFullScreenView->setHidden(true);
        mFullScreenOrderOut->start();
    } else {
        mFullScreenOrderOut->stop();
        mFullScreenCommandPanel->hide();
    }
}

// Selection panel

void RKCaptureCommandPanel::showOnCaptureAreaObject(const std::shared_ptr<RKCaptureShapeObject> &area,
                                                    bool animated)
{
    if (mCommandPanelType != 1)
        return;
    loadSelectionPanel();
    // Areas are compared by pointer, so an area that has moved counts as the same one. Calling
    // showSelectionCaptureCommandPanelAnimated places the panel again from the area's present
    // bounds.
    if (area == mCachedCaptureAreaObject)
        return;
    // The close clears the cached area, so it has to run before the new one is stored.
    if (mCachedCaptureAreaObject)
        closeAnimated(false);
    else if (mSelectionCommandPanel->isVisible())
        mSelectionOrderOut->stop();
    mCachedCaptureAreaObject = area;
    showSelectionCaptureCommandPanelAnimated(animated);
}

void RKCaptureCommandPanel::showSelectionCaptureCommandPanelAnimated(bool)
{
    loadSelectionPanel();
    const qsizetype count = mDatasource ? mDatasource->objectContainerCount() : 0;
    mCaptureButton->setToolTip(platform::localized(count <= 1 ? QStringLiteral("CAPTURE_SELECTED_AREA")
                                                              : QStringLiteral("CAPTURE_SELECTED_AREAS")));
    mTimedCapture->setToolTip(platform::localized(QStringLiteral("TIMED_CAPTURE")));
    if (mCachedCaptureAreaObject && mScreenUtility) {
        const QRectF a = mCachedCaptureAreaObject->transformedPath().bounds();
        const QRectF u = mScreenUtility->unionDisplayRect();
        const QSizeF p = mSelectionFrame.size();
        const double aMaxX = a.x() + a.width(), aMaxY = a.y() + a.height();
        const double uMaxX = u.x() + u.width(), uMaxY = u.y() + u.height();
        // Inside the area's bottom-right corner, 2 points in, unless that would leave the screens.
        double x = aMaxX - p.width() - 2.0;
        // With screens from 0 to 1920 and a panel 120 wide, an area from 100 to 500 gives x 378.
        // An area starting at 1850 leaves no room, so the panel goes to its left at 1728. One
        // ending at 100 gets it to its right at 102, and one reaching 1950 has it held at 1800.
        if (a.x() > uMaxX - p.width())
            x = a.x() - p.width() - 2.0;
        else if (u.x() + p.width() > aMaxX)
            x = aMaxX + 2.0;
        else if (aMaxX > uMaxX)
            x = uMaxX - p.width();
        double y = a.y() + 2.0;
        // As y grows upwards, the area's y is its bottom edge. With screens from 0 to 1080 and a
        // panel 36 high, an area from 300 to 700 gives y 302. An area ending at 30 gets the panel
        // above it at 32, one starting at 1060 gets it below at 1022, and one starting under the
        // screens has it held at their bottom edge.
        if (u.y() + p.height() > aMaxY)
            y = aMaxY + 2.0;
        else if (a.y() > uMaxY - p.height())
            y = a.y() - p.height() - 2.0;
        else if (u.y() > a.y())
            y = u.y();
        setFrameOrigin(mSelectionCommandPanel, QPointF(x, y));
    }
    // The panel always fades in.
    mSelectionCaptureView->setHidden(false);
    orderFront(mSelectionCommandPanel);
}

void RKCaptureCommandPanel::closeSelectionCaptureCommandPanelAnimated(bool animated)
{
    // An area is cached only after the selection panel is built, so past this check the view,
    // timer and window exist.
    if (!mCachedCaptureAreaObject)
        return;
    mCachedCaptureAreaObject.reset();
    if (animated) {
        mSelectionCaptureView->setHidden(true);
        mSelectionOrderOut->start();
    } else {
        mSelectionOrderOut->stop();
        mSelectionCommandPanel->hide();
    }
}

void RKCaptureCommandPanel::closeAnimated(bool animated)
{
    if (mCommandPanelType != 0)
        closeSelectionCaptureCommandPanelAnimated(animated);
    else
        closeFullScreenCommandPanelAnimated(animated);
}

// The panel of the current type

QWidget *RKCaptureCommandPanel::window() const
{
    return mCommandPanelType == 0 ? mFullScreenCommandPanel : mSelectionCommandPanel;
}

QRectF RKCaptureCommandPanel::frame() const
{
    return mCommandPanelType == 0 ? mFullScreenFrame : mSelectionFrame;
}

bool RKCaptureCommandPanel::isVisible() const
{
    // Still true between an animated close and the timer's hide, as the window stays up for that
    // time.
    return window() && window()->isVisible();
}

bool RKCaptureCommandPanel::containsPoint(QPointF point) const
{
    if (!window())
        return false;
    const QRectF f = frame();
    const QPointF local = point - f.topLeft();
    // The left and bottom edges belong to the panel, the right and top ones do not.
    return local.x() >= 0 && local.y() >= 0 && local.x() < f.width() && local.y() < f.height();
}

bool RKCaptureCommandPanel::clickAt(QPointF point)
{
    if (!isVisible() || !containsPoint(point))
        return false;
    // The frame is in screen space, y up from its bottom edge.
    const QRectF f = frame();
    // The button lookup wants window coordinates with y down from the top: in a frame at y 100, 48
    // high, a point at y 140 lies 8 below the top.
    return clickButtonAt(window(), QPoint(int(point.x() - f.x()), int(f.y() + f.height() - point.y())));
}

uint32_t RKCaptureCommandPanel::windowNumber() const
{
    // Gives 0 while the panel of the current type has not been built.
    return window() ? uint32_t(window()->winId()) : 0;
}

void RKCaptureCommandPanel::capture()
{
    if (mDelegate)
        mDelegate->performCapture();
}

void RKCaptureCommandPanel::timedCapture()
{
    if (mDelegate)
        mDelegate->performTimedCapture();
}
