/*
 * Works out where the coordinates panel and the tips panel stand for a pointer position, and fills
 * in their text, picture and magnifier. Placement is computed on two remembered frames with y
 * growing upwards, and applyFrame turns them into widget geometry as the last step. The pointer is
 * tested against bands along the display's edges, whose size depends on the panels' frames, the
 * tips setting and which panels are visible. Attached tips are placed against the current
 * coordinates frame, so for one pointer position the coordinates panel has to be moved first.
 */
#include "Helper/RKCapture_PanelHandler.h"

#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKHelperWidgets.h"
#include "Helper/RKMagnifierView.h"
#include "Helper/RKToolTipWindow.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>

namespace {

constexpr double kCoordinatesPanelWidth = 160.0;
constexpr double kCoordinatesFieldHeight = 27.0;
constexpr QSizeF kDefaultToolTipSize{300.0, 60.0};
// How long the coordinates panel takes to grow before the magnifier shows in it.
constexpr int kResizeAnimationMilliseconds = 150;

QLabel *panelText(QWidget *panel)
{
    auto *label = new QLabel(panel);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

RKCapture_PanelHandler::RKCapture_PanelHandler()
    : RKCapture_PanelHandler(std::make_shared<RKMultipleScreenCaptureUtility>())
{
}

RKCapture_PanelHandler::RKCapture_PanelHandler(std::shared_ptr<RKMultipleScreenCaptureUtility> screenUtility)
    : mScreenUtility(std::move(screenUtility))
{
    // The panels have to exist before the magnifier setting is applied, because setShowsMagnifier
    // hides the view and resizes the panel.
    buildPanels();
    // As the panels come up: the magnifier is on until the user's setting says otherwise.
    mDisplayMagnifier = true;
    mCaptuePanelCoordinate = 3;
    // With the setting on this returns at once, since the flag already says shown. With it off the
    // frame shrinks from 147 to 27 points high and its y goes from 0 to 120, so the upper edge
    // stays at 147.
    setShowsMagnifier(platform::UserDefaults::standardUserDefaults().boolForKey(kMagnifierEnabledState),
                      false);
}

RKCapture_PanelHandler::~RKCapture_PanelHandler()
{
    // Deleting the panel also deletes its child widgets, so the coordinates label and the
    // magnifier view need no delete of their own.
    delete mCoordinatesPanel;
    delete mToolTipViewerPanel;
}

void RKCapture_PanelHandler::buildPanels()
{
    mCoordinatesPanel = newPointerPanel();
    auto *column = new QVBoxLayout(mCoordinatesPanel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    mCoordinatesField = panelText(mCoordinatesPanel);
    mCoordinatesField->setFixedHeight(int(kCoordinatesFieldHeight));
    column->addWidget(mCoordinatesField);
    mMagnifierView = new RKMagnifierView(mCoordinatesPanel);
    mMagnifierView->setFixedHeight(int(kCoordinatesPanelHeight - kCoordinatesFieldHeight));
    column->addWidget(mMagnifierView);
    mCoordinatesFrame = QRectF(QPointF(0, 0), QSizeF(kCoordinatesPanelWidth, kCoordinatesPanelHeight));

    auto *tips = new RKToolTipWindow;
    auto *content = new QWidget;
    QPalette palette = content->palette();
    // The labels inside inherit this text colour through Qt's palette propagation.
    palette.setColor(QPalette::WindowText, Qt::white);
    content->setPalette(palette);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(10, 10, 10, 10);
    mToolTipView = new QLabel(content);
    mToolTipView->hide();
    row->addWidget(mToolTipView);
    mTooltipField = panelText(content);
    row->addWidget(mTooltipField, 1);
    tips->setContentView(content);
    mToolTipViewerPanel = tips;
    mToolTipFrame = QRectF(QPointF(0, 0), kDefaultToolTipSize);
}

double RKCapture_PanelHandler::magnifierHeight() const
{
    return kCoordinatesPanelHeight - kCoordinatesFieldHeight;
}

bool RKCapture_PanelHandler::containsPoint(const QRectF &rect, QPointF point)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return false;
    return rect.x() <= point.x() && point.x() < rect.x() + rect.width() && rect.y() <= point.y() &&
           point.y() < rect.y() + rect.height();
}

void RKCapture_PanelHandler::applyFrame(QWidget *window, const QRectF &frame) const
{
    window->setGeometry(mScreenUtility->widgetGeometryForScreenRect(frame));
}

int32_t RKCapture_PanelHandler::keyboardTipsSetting() const
{
    // A setting that is not stored gives -1. Callers test for exactly 1, so the tips then count as
    // switched off.
    const QVariant value = RKCPropertiesHandler::sharedPropertyHandler()->objectForKey(kShowKeyBoardTips);
    return value.isValid() ? int32_t(value.toInt()) : -1;
}

// Panels and text

void RKCapture_PanelHandler::setCoordinatesFrame(const QRectF &frame)
{
    // The shift has to be taken before the old frame is overwritten, or attached tips would not
    // move at all.
    const QPointF moved = frame.topLeft() - mCoordinatesFrame.topLeft();
    mCoordinatesFrame = frame;
    applyFrame(mCoordinatesPanel, frame);
    // The tips hang on the coordinates panel and move with it.
    if (mToolTipIsChild)
        placeToolTip(mToolTipFrame.translated(moved), false);
}

void RKCapture_PanelHandler::setCoordinatesPanelAtLocation(QPointF location, double value, double value2,
                                                           bool isSize)
{
    // The sign is dropped here and not in setCoordinatesValue, so -40 reads as 40 through this
    // call but as -40 through a direct one.
    value = std::fabs(value);
    value2 = std::fabs(value2);
    const QRectF c = mCoordinatesFrame;
    // The default place is 15 points right of and below the pointer. For a 160 by 147 panel and a
    // pointer at (1000, 500) that is (1015, 338), which puts the upper edge at 485.
    double x = location.x() + 15.0;
    double y = location.y() - c.height() - 15.0;
    int32_t side = 3;
    if (containsPoint(getBottomRectForPoint(location), location)) {
        y = location.y() + 15.0;
        side = 1;
    }
    const QRectF right = getRightRectForPoint(location);
    // The second test also catches a pointer at or past the display's right edge, which the band
    // itself leaves out. On a display from 0 to 1920 with a 160-point panel the band starts at
    // 1750, and a pointer at 1800 puts the panel at 1625.
    if (containsPoint(right, location) || location.x() >= right.x()) {
        x = location.x() - c.width() - 15.0;
        side = side == 3 ? 2 : 0;
    }
    // setShowsMagnifier reads this side later to know which edge of the panel to keep in place.
    mCaptuePanelCoordinate = side;
    setCoordinatesFrame(QRectF(std::ceil(x), std::ceil(y), c.width(), c.height()));
    setCoordinatesValue(value, value2, isSize);
}

void RKCapture_PanelHandler::setCoordinatesValue(double value, double value2, bool isSize)
{
    const char *format = isSize ? "W: %0.0f    H: %0.0f" : "X: %0.0f    Y: %0.0f";
    mCoordinatesField->setText(QString::asprintf(format, value, value2));
}

QString RKCapture_PanelHandler::coordinatesText() const
{
    return mCoordinatesField->text();
}

void RKCapture_PanelHandler::showCoordinatesPanel()
{
    if (!mCoordinatesPanel->isVisible())
        mCoordinatesPanel->show();
}

void RKCapture_PanelHandler::closeCoordinatesPanel()
{
    mCoordinatesPanel->hide();
}

bool RKCapture_PanelHandler::isCoordinatesPanelVisible() const
{
    return mCoordinatesPanel->isVisible();
}

void RKCapture_PanelHandler::setToolTipWithString(const QString &text)
{
    mTooltipField->setText(text);
}

QString RKCapture_PanelHandler::toolTipString() const
{
    return mTooltipField->text();
}

void RKCapture_PanelHandler::setImageToToolTipWindow(const QString &imageName)
{
    const QImage image = GetCGImageNamed(imageName);
    // A null picture clears the previous one and hides the label, which leaves the row to the
    // text.
    mToolTipView->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    mToolTipView->setVisible(!image.isNull());
}

void RKCapture_PanelHandler::setToolTipPanelFrame(const QRectF &frame)
{
    mToolTipFrame = frame;
    applyFrame(mToolTipViewerPanel, frame);
}

void RKCapture_PanelHandler::placeToolTip(const QRectF &frame, bool animate)
{
    (void)animate; // the move is short; it is made at once
    setToolTipPanelFrame(frame);
}

void RKCapture_PanelHandler::showToolTipPanel()
{
    // Tips that closeToolTipPanel detached are not attached again here; the next
    // setToolTipForCaptureAtLocation does that while the coordinates panel shows.
    if (keyboardTipsSetting() != 1 || mToolTipViewerPanel->isVisible())
        return;
    mTooltipField->setVisible(true);
    mToolTipViewerPanel->show();
}

void RKCapture_PanelHandler::closeToolTipPanel()
{
    if (mTooltipLocation != 0)
        removeChildWindowFromParentWindow(mToolTipViewerPanel, mCoordinatesPanel);
    mToolTipViewerPanel->hide();
}

bool RKCapture_PanelHandler::isToolTipPanelVisible() const
{
    return mToolTipViewerPanel->isVisible();
}

void RKCapture_PanelHandler::resetIntersectionArea()
{
    mIntersectionArea = 8;
    // In corner mode, clearing the flag sends the tips back to the bottom right corner on their
    // next placement.
    if (mTooltipLocation == 0)
        mIsPlacedAtTopLeftCorner = false;
}

// Only this one pair can be linked, and other widgets are ignored. The link is a flag that
// setCoordinatesFrame reads to move the tips along.
void RKCapture_PanelHandler::setAsChildWindowForWindow(QWidget *parent, QWidget *child)
{
    if (parent == mCoordinatesPanel && child == mToolTipViewerPanel) {
        mToolTipIsChild = true;
        child->raise();
    }
}

void RKCapture_PanelHandler::removeChildWindowFromParentWindow(QWidget *child, QWidget *parent)
{
    if (parent == mCoordinatesPanel && child == mToolTipViewerPanel)
        mToolTipIsChild = false;
}

// Moves the tips for a pointer position without showing them; showToolTipPanel does that. They go
// beside the pointer, or against the coordinates panel when that shows, except that location 0
// with a visible coordinates panel selects the corner mode further down.
void RKCapture_PanelHandler::setToolTipForCaptureAtLocation(QPointF p)
{
    const QRectF bottom = getBottomRectForPoint(p);
    const QRectF right = getRightRectForPoint(p);
    const QRectF left = getLeftRectForPoint(p);
    const QRectF top = getTopRectForPoint(p);
    if (keyboardTipsSetting() != 1) {
        closeToolTipPanel();
        return;
    }
    mToolTipViewerPanel->raise();
    const QRectF t = mToolTipFrame;
    const QRectF c = mCoordinatesFrame;
    const bool visible = mToolTipViewerPanel->isVisible();
    const QRectF bottomLeft = bottom.intersected(left);
    // Widened by 2 points to the right and upwards, because containsPoint leaves out those edges
    // and a pointer resting on them still has to count.
    const QRectF topRight = top.intersected(right).adjusted(0, 0, 2, 2);

    if (!isCoordinatesPanelVisible() || mTooltipLocation != 0) {
        const bool attached = isCoordinatesPanelVisible();
        if (attached)
            setAsChildWindowForWindow(mCoordinatesPanel, mToolTipViewerPanel);
        QPointF origin;
        int32_t zone = 8;
        if (!attached) {
            origin = {p.x() + 15.0, p.y() - t.height() - 15.0};
            // The last match wins. A point in one of the two corners also lies in the bottom or
            // right band, so the corner tests have to follow this one to override its placement.
            if (containsPoint(bottom, p) || containsPoint(right, p)) {
                origin = {p.x() - t.width() - 15.0, p.y() + 15.0};
                zone = 1;
            }
            if (containsPoint(bottomLeft, p) && visible) {
                origin = {p.x() + 15.0, p.y() + 16.0};
                zone = 1;
            }
            if (containsPoint(topRight, p) && visible) {
                origin = {p.x() - t.width() - 15.0, p.y() - t.height() - 16.0};
                zone = 1;
            }
        } else {
            const double cMaxX = c.x() + c.width(), cMaxY = c.y() + c.height();
            // Attached tips keep 1 point of distance. With the coordinates panel at (1000, 400),
            // 160 by 147, and tips of 300 by 60, they go to (1000, 339) below it, or near the
            // bottom or right edge to (860, 548), above it with the right edges in line.
            origin = {c.x(), c.y() - t.height() - 1.0};
            if ((containsPoint(bottom, p) || containsPoint(right, p)) && visible) {
                origin = {cMaxX - t.width(), cMaxY + 1.0};
                zone = 1;
            }
            if (containsPoint(bottomLeft, p) && visible) {
                origin = {c.x(), cMaxY + 1.0};
                zone = 1;
            }
            if (containsPoint(topRight, p) && visible) {
                origin = {cMaxX - t.width(), c.y() - t.height() - 1.0};
                zone = 1;
            }
        }
        // Zones 8 and 1 share no bit, so this is true when the tips change between the default and
        // a displaced place, and also while the area is still 0.
        const bool animate = (mIntersectionArea & zone) == 0;
        mIntersectionArea = zone;
        placeToolTip(QRectF(origin, t.size()), animate);
        return;
    }

    // Corner mode: 50 points in from two edges of the display; the tips flee the corner the pointer enters.
    const QRectF d = getDisplayRectInScreenCoordinatesForPoint(p);
    // For tips of 300 by 60 on a 1920 by 1080 display at the origin, the two corners are (50, 970)
    // and (1570, 50).
    const QPointF topLeftCorner(d.x() + 50.0, d.y() + d.height() - t.height() - 50.0);
    const QPointF bottomRightCorner(d.x() + d.width() - t.width() - 50.0, d.y() + 50.0);
    if (mIsPlacedAtTopLeftCorner) {
        const QRectF guarded(d.x(), d.y() + d.height() - t.height() - 50.0, t.width() + 50.0,
                             t.height() + 50.0);
        if (containsPoint(guarded, p) && visible) {
            mIsPlacedAtTopLeftCorner = false;
            placeToolTip(QRectF(bottomRightCorner, t.size()), true);
            return;
        }
    } else {
        // This area grows out of the pointer bands and so reaches well beyond the tips: in the
        // same example, with a 160 by 147 coordinates panel, it covers x from 1400 and y below
        // 277.
        const QRectF widenedRight = right.adjusted(-(t.width() + 50.0), 0, 0, 0);
        const QRectF heightenedBottom = bottom.adjusted(0, 0, 0, t.height() + 50.0);
        if (containsPoint(widenedRight.intersected(heightenedBottom), p) && visible) {
            mIsPlacedAtTopLeftCorner = true;
            placeToolTip(QRectF(topLeftCorner, t.size()), true);
            return;
        }
    }
    // The flag outlives the call, so the tips keep their corner until the pointer enters the area
    // around it.
    placeToolTip(QRectF(mIsPlacedAtTopLeftCorner ? topLeftCorner : bottomRightCorner, t.size()), false);
}

// Magnifier

void RKCapture_PanelHandler::setShowsMagnifier(bool show, bool animated)
{
    if (show == mDisplayMagnifier)
        return;
    mDisplayMagnifier = show;
    // The view has a fixed height, so it is hidden before the panel shrinks. When shown with
    // animation it stays hidden until the timer below fires.
    if (!show || !animated)
        mMagnifierView->setHidden(!show);
    const double height = show ? kCoordinatesPanelHeight : kCoordinatesPanelHeight - magnifierHeight();
    // QRectF's top is the smallest y, which is the lower edge here. Showing the magnifier below
    // the pointer turns y 500, height 27 into y 380, height 147, and the upper edge stays at 527.
    QRectF frame = mCoordinatesFrame;
    // Below the pointer the top edge stays put; above it the bottom edge does.
    if (mCaptuePanelCoordinate == 2 || mCaptuePanelCoordinate == 3)
        frame.moveTop(frame.y() - (height - frame.height()));
    frame.setHeight(height);
    setCoordinatesFrame(frame);
    if (animated)
        QTimer::singleShot(kResizeAnimationMilliseconds, this, &RKCapture_PanelHandler::showMagnifierView);
}

void RKCapture_PanelHandler::showMagnifierView()
{
    // The flag is read when the timer fires, so a magnifier switched off during the wait stays
    // hidden.
    mMagnifierView->setHidden(!mDisplayMagnifier);
}

// Edge bands

QRectF RKCapture_PanelHandler::getDisplayRectInScreenCoordinatesForPoint(QPointF point) const
{
    // Display bounds count y downwards from the main display's top, so the point and the result
    // are both flipped about its height. With a main display 1080 high, a display 720 high whose
    // bounds start at y 0 gets y 360.
    const double mainHeight = mScreenUtility->mainDisplayFrame().height();
    uint32_t ids[8] = {};
    uint32_t count = 0;
    mScreenUtility->getDisplayAtPoint(QPointF(point.x(), mainHeight - point.y()), ids, &count);
    const std::shared_ptr<platform::WindowServer> &server = mScreenUtility->windowServer();
    // A point on no display: the main display's frame.
    const QRectF bounds =
        server ? (count > 0 ? server->display(ids[0]).bounds : server->mainDisplay().bounds) : QRectF();
    return QRectF(bounds.x(), mainHeight - bounds.y() - bounds.height(), bounds.width(), bounds.height());
}

QRectF RKCapture_PanelHandler::getBottomRectForPoint(QPointF point) const
{
    const QRectF d = getDisplayRectInScreenCoordinatesForPoint(point);
    const QRectF c = mCoordinatesFrame, t = mToolTipFrame;
    const int32_t tips = keyboardTipsSetting();
    const bool cVisible = isCoordinatesPanelVisible();
    // The room needed below the pointer: 167 for a panel 147 high, 227 with 60-point tips attached
    // to it, 80 for the tips alone.
    double h = c.height() + 20.0;
    if (mTooltipLocation != 0) {
        if (tips == 1 && cVisible)
            h = c.height() + 20.0 + t.height();
        else if (tips == 1)
            h = t.height() + 20.0;
    }
    return QRectF(d.x(), d.y(), d.width(), h);
}

QRectF RKCapture_PanelHandler::getRightRectForPoint(QPointF point) const
{
    const QRectF d = getDisplayRectInScreenCoordinatesForPoint(point);
    double w = mCoordinatesFrame.width();
    // The tips' width replaces the panel's instead of adding to it, since attached tips stand
    // above or below the panel and not beside it.
    if (mTooltipLocation != 0 && keyboardTipsSetting() == 1 && isToolTipPanelVisible())
        w = mToolTipFrame.width();
    return QRectF(d.x() + d.width() - w - 10.0, d.y(), w + 10.0, d.height());
}

QRectF RKCapture_PanelHandler::getLeftRectForPoint(QPointF point) const
{
    const QRectF d = getDisplayRectInScreenCoordinatesForPoint(point);
    double w = mCoordinatesFrame.width();
    if (mTooltipLocation != 0 && keyboardTipsSetting() == 1 && isToolTipPanelVisible())
        w = mToolTipFrame.width() + 10.0;
    return QRectF(d.x(), d.y(), w, d.height());
}

QRectF RKCapture_PanelHandler::getTopRectForPoint(QPointF point) const
{
    const QRectF d = getDisplayRectInScreenCoordinatesForPoint(point);
    const QRectF c = mCoordinatesFrame, t = mToolTipFrame;
    const int32_t tips = keyboardTipsSetting();
    const bool cVisible = isCoordinatesPanelVisible();
    double h = c.height();
    if (mTooltipLocation != 0) {
        if (tips == 1 && cVisible)
            h = c.height() + t.height();
        else if (tips == 1)
            h = t.height();
    }
    // With y growing upwards the band hangs from the upper edge: 147 points on a display 1080 high
    // start at 933.
    return QRectF(d.x(), d.y() + d.height() - h, d.width(), h);
}
