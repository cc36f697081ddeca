/*
 * Draws a bar of three tabs and turns a left press and release on the same tab into a selection.
 * The release stores the new tab and posts the palette notification, unless the palette controller
 * reports a pending flatten. In that case flattenDiscardedOption() posts it later, or
 * flattenCancelOption() puts the selection back on the effects tab. mPressedSegment is -1 when no
 * tab is pressed and takes precedence over the selection when painting. setSelectedSegment()
 * redraws but posts nothing.
 */
#include "Application Controller/RKTabViewControl.h"

#include "Application Controller/RKPalletteUIController.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Library/Views/RKBrowserViewController.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kSegmentCount = 3;
constexpr int kEffectsSegment = 2;
const char *const kTitles[kSegmentCount] = {"ORGANIZER_TAB_TITLE", "TOOLS_TAB_TITLE", "EFFECTS_TAB_TITLE"};

} // namespace

RKTabViewControl::RKTabViewControl(RKPalletteUIController *palette, QWidget *parent)
    : QWidget(parent), mPalleteController(palette)
{
    setObjectName(QStringLiteral("tabViewControl"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize RKTabViewControl::sizeHint() const
{
    return {240, 26};
}

void RKTabViewControl::setSelectedSegment(int segment)
{
    mSelectedSegment = segment;
    update();
}

unsigned RKTabViewControl::imageIndexAtPoint(QPoint point) const
{
    // Integer division can leave a remainder: at width 242 a third is 80, so x = 241 gives index
    // 3, which segmentAt() lowers to 2. Below three pixels the third is 0, and the check avoids
    // dividing by it. A point left of the widget counts as tab 0.
    const int third = width() / kSegmentCount;
    return third > 0 && point.x() >= 0 ? unsigned(point.x() / third) : 0U;
}

int RKTabViewControl::segmentAt(QPoint point) const
{
    // The few pixels right of the third tab belong to it: a click there is no fourth tab, and on the
    // effects tab already shown it is ignored like any click on it.
    return std::min(int(imageIndexAtPoint(point)), kEffectsSegment);
}

QRect RKTabViewControl::segmentRect(int segment) const
{
    // At width 240, w is 80 and the tabs cover pixels 0 to 79, 79 to 158 and 158 to 238.
    const int w = width() / kSegmentCount;
    // Neighbouring tabs share their border pixel; the last one takes the remainder's first pixel.
    switch (segment) {
    case 0:
        return {0, 0, w, height()};
    case 1:
        return {w - 1, 0, w, height()};
    default:
        return {2 * w - 2, 0, w + 1, height()};
    }
}

void RKTabViewControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a controller the bar is drawn in its active look.
    const bool active = mPalleteController ? mPalleteController->isAppActive() : true;
    const QImage on = GetCGImageNamed(active ? QStringLiteral("Tab_On") : QStringLiteral("tab_on_dis"));
    const QImage off = GetCGImageNamed(active ? QStringLiteral("Tab_Off") : QStringLiteral("tab_off_dis"));
    const QImage pressed = GetCGImageNamed(QStringLiteral("Tab_Middle"));
    QFont font = painter.font();
    font.setPointSize(11);
    painter.setFont(font);
    for (int segment = 0; segment < kSegmentCount; ++segment) {
        const QRect r = segmentRect(segment);
        // Pressed is tested first because, while a flatten question is open, the same tab is both
        // selected and pressed and has to look pressed.
        const QImage &image = segment == mPressedSegment ? pressed : segment == mSelectedSegment ? on : off;
        // A missing image leaves out only the background; the title is still drawn.
        if (!image.isNull())
            painter.drawImage(r, image);
        // The title starts three pixels below the tab's top.
        const QRect titleRect = r.translated(0, 3);
        const QString title =
            painter.fontMetrics().elidedText(platform::localized(QString::fromLatin1(kTitles[segment])),
                                             Qt::ElideRight, titleRect.width() - 4);
        // A light shadow under the title.
        painter.setPen(QColor(255, 255, 255, 150));
        // Drawn before the title and one pixel lower, so the title covers all but the shadow's
        // lower edge.
        painter.drawText(titleRect.translated(0, 1), Qt::AlignHCenter | Qt::AlignTop, title);
        painter.setPen(active ? QColor(30, 30, 30) : QColor(110, 110, 110));
        painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop, title);
    }
}

void RKTabViewControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int segment = segmentAt(event->position().toPoint());
    // A press on the tab already shown is ignored.
    if (segment == mSelectedSegment) {
        // Makes the release that follows do nothing.
        mIsInMouseDown = false;
        return;
    }
    mPressedSegment = segment;
    mIsInMouseDown = true;
    update();
}

void RKTabViewControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (!mIsInMouseDown || event->button() != Qt::LeftButton)
        return;
    mIsInMouseDown = false;
    const int released = segmentAt(event->position().toPoint());
    // Letting go over another tab cancels the click and keeps the old selection. Only x is
    // compared, so a release above or below the pressed tab still counts.
    if (released != mPressedSegment) {
        mPressedSegment = -1;
        update();
        return;
    }
    // Stored before the flatten check, because flattenDiscardedOption() later posts whatever
    // mSelectedSegment holds.
    mSelectedSegment = released;
    if (mPalleteController && mPalleteController->checkIfFlatteningIsPending()) {
        // The new tab stays drawn pressed until the question is answered.
        mPalleteController->flattenConfirmationHandler()->informFlattenPendingState(this, window());
        update();
        return;
    }
    mPressedSegment = -1;
    update();
    postSelectedSegment();
}

void RKTabViewControl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange)
        update();
    QWidget::changeEvent(event);
}

bool RKTabViewControl::event(QEvent *event)
{
    // Inside the window, its activation arrives as these two.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    return QWidget::event(event);
}

void RKTabViewControl::handleFlattenPendingState()
{
    if (mPalleteController)
        mPalleteController->flattenConfirmationHandler()->informFlattenPendingState(this, window());
    // Marks the middle tab as pressed and leaves mSelectedSegment as it was.
    mPressedSegment = 1;
    update();
}

void RKTabViewControl::flattenDiscardedOption()
{
    mPressedSegment = -1;
    update();
    // The clean-up notice goes out before the palette notice, and both carry the object for the
    // newly selected tab.
    platform::NotificationCenter::defaultCenter().post(kEffectsCleanUpNotificationKey,
                                                       palleteSegmentObject(mSelectedSegment));
    postSelectedSegment();
}

void RKTabViewControl::flattenCancelOption()
{
    // The release had already moved the selection to the new tab, so it is set back here. No
    // notification is posted, as the palette was never told of the change.
    mSelectedSegment = kEffectsSegment;
    mPressedSegment = -1;
    update();
}

void RKTabViewControl::postSelectedSegment()
{
    platform::NotificationCenter::defaultCenter().post(kPalleteUpdatedNotificationKey,
                                                       palleteSegmentObject(mSelectedSegment));
}
