/*
 * Builds three pointer panels and keeps a screen-space frame for each, which is the source from
 * which widget geometry is derived. Put-up and move calls change the stored frame and pass it to
 * that panel's frame setter, which lays out the children and converts the result through the
 * screen utility. The mode records which coordinate display is current and selects the frame and
 * magnifier handed to callers. The tip setting is read anew at each use, while the magnifier state
 * is held here and resizes both coordinate panels together.
 */
#include "Helper/RKRecordingPanel.h"

#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKHelperWidgets.h"
#include "Helper/RKMagnifierView.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace {

// The field and tip heights are taken off a panel's full height to get its magnifier's height, so
// changing one of them changes the magnifier too.
constexpr double kMagnifierWidth = 160.0;
constexpr double kFieldHeight = 27.0;
constexpr double kInfoViewHeight = 33.0;
constexpr double kInfoPanelHeight = 30.0;
constexpr double kDefaultTextWidth = 170.0;
// How long a panel takes to grow before its magnifier shows in it.
constexpr int kResizeAnimationMilliseconds = 150;

QLabel *panelText(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Signs are dropped: (-120, 80) reads as 120 and 80. The format must take exactly two doubles.
QString pairText(const char *format, QPointF pair)
{
    return QString::asprintf(format, std::fabs(pair.x()), std::fabs(pair.y()));
}

// The frame's new height, its top edge kept while the panel hangs below the pointer, its bottom edge
// while it stands above.
QRectF resized(QRectF frame, double height, int coordinate)
{
    // With y up, frame.y() is the bottom edge, so keeping the top edge means moving y by the
    // change in height. Shrinking from 200 to 60 at y 500 gives y 640, and the top stays at 700.
    // This must come before setHeight, which overwrites the old height.
    if (coordinate == 2 || coordinate == 3)
        frame.moveTop(frame.y() - (height - frame.height()));
    frame.setHeight(height);
    return frame;
}

} // namespace

RKRecordingPanel::RKRecordingPanel(int recordingType)
    : RKRecordingPanel(recordingType, std::make_shared<RKMultipleScreenCaptureUtility>())
{
}

RKRecordingPanel::RKRecordingPanel(int recordingType,
                                   std::shared_ptr<RKMultipleScreenCaptureUtility> screenUtility)
    : mRecordingType(recordingType), mScreenUtility(std::move(screenUtility))
{
    // The panels must exist first, because setShowsMagnifier below lays out their children.
    buildPanels();
    mRecordingPanelCoordinate = 3;
    // As the panels come up: the magnifier is on until the user's setting says otherwise.
    mRecordingPanelMode = kModeInfoAndCoordinate;
    // Set on before the setting is applied, to match the full heights just built. A stored "off"
    // then counts as a change and shrinks the panels; "on" returns early with nothing to do.
    mDisplayMagnifier = true;
    setShowsMagnifier(platform::UserDefaults::standardUserDefaults().boolForKey(kMagnifierEnabledState),
                      false);
}

// The labels and magnifiers are children of these panels and are deleted with them.
RKRecordingPanel::~RKRecordingPanel()
{
    delete mInfoPanel;
    delete mInfoAndCoordinatePanel;
    delete mCoordinatePanel;
}

// Within each panel the children are created before its frame is set, since the frame setters use
// them unchecked.
void RKRecordingPanel::buildPanels()
{
    mInfoPanel = newPointerPanel();
    mInfoPanel->setObjectName(QStringLiteral("RecordingInfoPanel"));
    mInfoField = panelText(mInfoPanel);
    setInfoFrame(QRectF(0, 0, kDefaultTextWidth + kInfoPanelOffset, kInfoPanelHeight));

    // Follow-mouse recordings have a tip panel of their own; both look alike here.
    mInfoAndCoordinatePanel = newPointerPanel();
    mInfoAndCoordinatePanel->setObjectName(mRecordingType == 10 || mRecordingType == 11
                                               ? QStringLiteral("FollowMouseInfoPanel")
                                               : QStringLiteral("RecordingInfoAndCoordinatePanel"));
    // The tip text sits inside its own view, so hiding that view takes the text with it, while the
    // coordinate line and the magnifier belong to the panel directly and stay.
    mInfoView = new QWidget(mInfoAndCoordinatePanel);
    mInfoAndCoordinateField = panelText(mInfoView);
    mCoordinateAndInfoField = panelText(mInfoAndCoordinatePanel);
    mInfoCoordinatePanelMagnifierView = new RKMagnifierView(mInfoAndCoordinatePanel);
    setInfoAndCoordinateFrame(
        QRectF(0, 0, kDefaultTextWidth + kInfoPanelOffset, kInfoAndCoordinatePanelHeight));

    mCoordinatePanel = newPointerPanel();
    mCoordinatePanel->setObjectName(QStringLiteral("RecordingPanel"));
    mCoordinateTextField = panelText(mCoordinatePanel);
    mMagnifierView = new RKMagnifierView(mCoordinatePanel);
    setCoordinateFrame(QRectF(0, 0, kMagnifierWidth, kCoordinatePanelHeight));
}

bool RKRecordingPanel::keyboardTipsShown() const
{
    // Only the value 1 counts as on; a missing value converts to 0 and reads as off.
    return RKCPropertiesHandler::sharedPropertyHandler()->objectForKey(kShowKeyBoardTips).toInt() == 1;
}

double RKRecordingPanel::textWidth(const QString &text) const
{
    // Measured in the tip panel's font for the tip-and-coordinate panel's text as well, so the two
    // tip labels need to keep the same font.
    return QFontMetricsF(mInfoField->font()).horizontalAdvance(text);
}

double RKRecordingPanel::infoViewHeight() const
{
    return kInfoViewHeight;
}

double RKRecordingPanel::magnifierHeight(bool sizePanel) const
{
    // 147 - 27 = 120 for the size panel, 200 - 27 - 33 = 140 for the other. It does not depend on
    // whether the magnifier is shown.
    return (sizePanel ? kCoordinatePanelHeight : kInfoAndCoordinatePanelHeight) -
           (sizePanel ? kFieldHeight : kFieldHeight + kInfoViewHeight);
}

// Frames

void RKRecordingPanel::setInfoFrame(const QRectF &frame)
{
    mInfoFrame = frame;
    mInfoField->setGeometry(QRect(QPoint(0, 0), frame.size().toSize()));
    mInfoPanel->setGeometry(mScreenUtility->widgetGeometryForScreenRect(frame));
}

void RKRecordingPanel::setInfoAndCoordinateFrame(const QRectF &frame)
{
    // The whole frame is stored even while the tip part is hidden; only the widgets get the
    // reduced one. Storing the reduced frame would take the tip's height off again at every move.
    mInfoAndCoordinateFrame = frame;
    const QRectF shown = visibleInfoAndCoordinateFrame();
    const bool tip = isTipPartShown();
    const int width = int(std::lround(shown.width()));
    // Child positions run downwards from the panel's top: with the tip, the coordinates start at
    // 33 and the magnifier at 60; without it, at 0 and 27.
    int y = 0;
    if (tip) {
        mInfoView->setGeometry(0, 0, width, int(kInfoViewHeight));
        mInfoAndCoordinateField->setGeometry(0, 0, width, int(kInfoViewHeight));
        y = int(kInfoViewHeight);
    }
    mCoordinateAndInfoField->setGeometry(0, y, width, int(kFieldHeight));
    // A long tip widens the panel but not the magnifier, which stops at 160; a panel narrower than
    // that narrows it.
    mInfoCoordinatePanelMagnifierView->setGeometry(
        0, y + int(kFieldHeight), int(std::min(kMagnifierWidth, shown.width())), int(magnifierHeight(false)));
    mInfoAndCoordinatePanel->setGeometry(mScreenUtility->widgetGeometryForScreenRect(shown));
}

void RKRecordingPanel::setCoordinateFrame(const QRectF &frame)
{
    mCoordinateFrame = frame;
    const int width = int(std::lround(frame.width()));
    mCoordinateTextField->setGeometry(0, 0, width, int(kFieldHeight));
    mMagnifierView->setGeometry(0, int(kFieldHeight), width, int(magnifierHeight(true)));
    mCoordinatePanel->setGeometry(mScreenUtility->widgetGeometryForScreenRect(frame));
}

// The tip panel

void RKRecordingPanel::putUpInfoPanelWithString(const QString &text, QPointF location)
{
    if (!keyboardTipsShown())
        return;
    QRectF frame = mInfoFrame;
    frame.setWidth(textWidth(text) + kInfoPanelOffset);
    mInfoField->setText(text);
    // The new width has to be stored before the move, which starts again from the stored frame.
    setInfoFrame(frame);
    moveInfoPanelToPoint(location, false);
    mInfoPanel->show();
    mInfoPanel->raise();
}

void RKRecordingPanel::moveInfoPanelToPoint(QPointF location, bool animate)
{
    (void)animate; // a short move, made at once
    if (!keyboardTipsShown())
        return;
    QRectF frame = mInfoFrame;
    // The location is the top-left corner but the frame's origin is the bottom-left, so the height
    // is subtracted: a top at 500 with height 30 gives y 470. Rounding up keeps the panel on whole
    // coordinates.
    frame.moveTo(std::ceil(location.x()), std::ceil(location.y() - frame.height()));
    setInfoFrame(frame);
}

void RKRecordingPanel::removeInfoPanel()
{
    // The tip-and-coordinate panel goes too, as it also carries a tip. The mode is left as it was.
    mInfoAndCoordinatePanel->hide();
    mInfoPanel->hide();
}

bool RKRecordingPanel::isInfoPanelVisible() const
{
    return mInfoPanel->isVisible();
}

QString RKRecordingPanel::infoPanelText() const
{
    return mInfoField->text();
}

// The tip-and-coordinate panel

bool RKRecordingPanel::isTipPartShown() const
{
    return keyboardTipsShown();
}

void RKRecordingPanel::setTooltipString(const QString &text)
{
    mInfoAndCoordinateField->setText(text);
    QRectF frame = mInfoAndCoordinateFrame;
    // The left edge stays and the right one moves with the text. The width is kept up to date even
    // while the tip is hidden, ready for when it shows again.
    frame.setWidth(textWidth(text) + kInfoPanelOffset);
    setInfoAndCoordinateFrame(frame);
}

QString RKRecordingPanel::tooltipString() const
{
    return mInfoAndCoordinateField->text();
}

QString RKRecordingPanel::infoAndCoordinateText() const
{
    return mCoordinateAndInfoField->text();
}

void RKRecordingPanel::putUpInfoAndCoordinatePanelWithString(const QString &text, QPointF location,
                                                             QPointF coordinate)
{
    mRecordingPanelMode = kModeInfoAndCoordinate;
    setTooltipString(text);
    moveInfoAndCoordinatePanelToLocation(location, coordinate, false);
    // Moves do not touch the tip view's visibility, so a changed tip setting reaches it at the
    // next put-up.
    mInfoView->setVisible(isTipPartShown());
    mInfoAndCoordinatePanel->show();
    mInfoAndCoordinatePanel->raise();
}

void RKRecordingPanel::moveInfoAndCoordinatePanelToLocation(QPointF location, QPointF coordinate,
                                                            bool animate)
{
    (void)animate;
    mCoordinateAndInfoField->setText(pairText("X: %0.0f    Y :%0.0f", coordinate));
    QRectF frame = mInfoAndCoordinateFrame;
    frame.moveTo(std::ceil(location.x()), std::ceil(location.y() - frame.height()));
    setInfoAndCoordinateFrame(frame);
}

QRectF RKRecordingPanel::infoAndCoordiatePanelFrame() const
{
    return mRecordingPanelMode == kModeSize ? mCoordinateFrame : visibleInfoAndCoordinateFrame();
}

QRectF RKRecordingPanel::visibleInfoAndCoordinateFrame() const
{
    if (isTipPartShown())
        return mInfoAndCoordinateFrame;
    // Without its tip the panel is its coordinates over the magnifier; it keeps its top edge where the
    // whole panel's would be, so that it hangs from the corner its users placed.
    const QRectF &whole = mInfoAndCoordinateFrame;
    // Raising y by the 33 taken off the height keeps the top: y 100 with height 200 becomes y 133
    // with height 167, both ending at 300. The width no longer follows the tip text.
    return QRectF(whole.x(), whole.y() + infoViewHeight(), kMagnifierWidth,
                  whole.height() - infoViewHeight());
}

bool RKRecordingPanel::isInfoAndCoordinatePanelVisible() const
{
    return mInfoAndCoordinatePanel->isVisible();
}

void RKRecordingPanel::removeInfoAndCoordinatePanel()
{
    // Together the two calls hide all three panels, and the second resets the mode.
    removeInfoPanel();
    removeCoordinatePanel();
}

// The size panel

void RKRecordingPanel::putUpCoordinatePanel(QPointF location, QPointF coordinate, bool animate)
{
    (void)animate;
    // From here on the frame and magnifier getters answer for the size panel.
    mRecordingPanelMode = kModeSize;
    mCoordinateTextField->setText(pairText("W:%0.0f    H:%0.0f", coordinate));
    QRectF frame = mCoordinateFrame;
    frame.moveTo(location.x(), location.y() - frame.height());
    setCoordinateFrame(frame);
    mCoordinatePanel->show();
    mCoordinatePanel->raise();
}

void RKRecordingPanel::moveCoordinatePanelToLocation(QPointF location, QPointF coordinate, bool animate)
{
    (void)animate;
    mCoordinateTextField->setText(pairText("W:%0.0f    H:%0.0f", coordinate));
    QRectF frame = mCoordinateFrame;
    frame.moveTo(std::ceil(location.x()), std::ceil(location.y() - frame.height()));
    setCoordinateFrame(frame);
}

bool RKRecordingPanel::isCoordinatePanelVisible() const
{
    return mCoordinatePanel->isVisible();
}

void RKRecordingPanel::removeCoordinatePanel()
{
    // With no mode set, the frame and magnifier getters fall back to the tip-and-coordinate panel.
    mRecordingPanelMode = kModeNone;
    mCoordinatePanel->hide();
}

QString RKRecordingPanel::coordinateText() const
{
    return mCoordinateTextField->text();
}

// The magnifier

void RKRecordingPanel::setShowsMagnifier(bool show, bool animated)
{
    if (show == mDisplayMagnifier)
        return;
    mDisplayMagnifier = show;
    // Hiding takes effect before the panels shrink, and so does showing without animation. An
    // animated show waits for the timer below.
    if (!show || !animated)
        showMagnifierView();
    // Both panels are resized whichever is in use, so a later mode change finds the right height:
    // 200 or 60 here, 147 or 27 for the size panel.
    setInfoAndCoordinateFrame(
        resized(mInfoAndCoordinateFrame,
                show ? kInfoAndCoordinatePanelHeight : kInfoAndCoordinatePanelHeight - magnifierHeight(false),
                mRecordingPanelCoordinate));
    setCoordinateFrame(resized(mCoordinateFrame,
                               show ? kCoordinatePanelHeight : kCoordinatePanelHeight - magnifierHeight(true),
                               mRecordingPanelCoordinate));
    if (animated)
        QTimer::singleShot(kResizeAnimationMilliseconds, this, &RKRecordingPanel::showMagnifierView);
}

void RKRecordingPanel::showMagnifierView()
{
    // The state is read when this runs, not when the timer was set, so a magnifier switched off
    // again during the delay stays hidden.
    mMagnifierView->setHidden(!mDisplayMagnifier);
    mInfoCoordinatePanelMagnifierView->setHidden(!mDisplayMagnifier);
}

RKMagnifierView *RKRecordingPanel::magnifierView() const
{
    return mRecordingPanelMode == kModeSize ? mMagnifierView : mInfoCoordinatePanelMagnifierView;
}
