/*
 * Keeps a size readout beside the pointer while a rectangle is drawn or resized. mouseDown decides
 * whether the gesture is a move, which pauses the behaviour, or something to measure; mouseDragged
 * then places and fills the panel until mouseUp hides it. Pointer, display and panel are all
 * compared in screen space with y up.
 */
#include "Capture/RKCoordinatePanelBehavior.h"

#include "Capture/RKCoordinatePanel.h"
#include "Capture/RKScreenUtility.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKLayerEngine.h"

#include <QCursor>
#include <cmath>

RKCoordinatePanelBehavior::RKCoordinatePanelBehavior(RKObjectCreatorDataSource *dataSource)
    : RKCaptureEventBehavior(dataSource), mCoordinatePanel(std::make_unique<RKCoordinatePanel>())
{
}

RKCoordinatePanelBehavior::~RKCoordinatePanelBehavior() = default;

void RKCoordinatePanelBehavior::mouseDown(const RKEvent &)
{
    mMouseDownInView = true;
    mCoordinatePanel->closeCoordinatePanel();
    // Moving an area keeps its size: nothing to show.
    const auto *engine = dynamic_cast<RKLayerEngine *>(dataSource());
    // A data source that is not a layer engine has no active handler to ask, so the behaviour
    // resumes and measures.
    const auto active = engine ? engine->getActiveEventHandler() : nullptr;
    if (active && active->className() == QStringLiteral("RKDragger"))
        pauseBehavior();
    else
        resumeBehavior();
}

void RKCoordinatePanelBehavior::mouseDragged(const RKEvent &)
{
    if (isPaused() || !mMouseDownInView || !dataSource())
        return;
    // The pointer's place on the screen, y up.
    const QPoint pointer = QCursor::pos();
    const QPointF point(pointer.x(), RKCoordinatePanel::screenHeight() - pointer.y());
    const QRectF display = RKScreenUtility::getDisplayRectInScreenCoordinatesForPoint(point);
    const QPointF origin = fitPanel(*mCoordinatePanel, point, display);
    // The object still being drawn comes first, then the first selected one, which is the case
    // when resizing. With neither, the panel shows 0 by 0.
    std::shared_ptr<RKDrawableObject> measured = dataSource()->pendingObject();
    if (!measured && !dataSource()->getSelectedObjects().isEmpty())
        measured = dataSource()->getSelectedObjects().first();
    const QSizeF size = measured ? measured->size() : QSizeF(0, 0);
    // A size may be negative when dragged backwards; the sign and the fraction are dropped, so
    // -120.7 shows as 120.
    mCoordinatePanel->displayCoordinatePanelAtPoint(
        origin, QSizeF(std::fabs(std::trunc(size.width())), std::fabs(std::trunc(size.height()))));
}

void RKCoordinatePanelBehavior::mouseUp(const RKEvent &)
{
    mMouseDownInView = false;
    mCoordinatePanel->closeCoordinatePanel();
}

void RKCoordinatePanelBehavior::mouseExited(const RKEvent &)
{
    // Only the panel goes: mMouseDownInView stays set, so a drag that comes back shows it again.
    mCoordinatePanel->closeCoordinatePanel();
}

void RKCoordinatePanelBehavior::cleanup()
{
    RKCaptureEventBehavior::cleanup();
    mCoordinatePanel->closeCoordinatePanel();
}

QPointF RKCoordinatePanelBehavior::fitPanel(const RKCoordinatePanel &panel, QPointF point,
                                            const QRectF &display)
{
    const QSizeF size = panel.frame().size();
    // With y up, display.y() is the bottom edge. On a 1440 x 900 display at the origin, a panel
    // 100 x 22 has its right band from x 1340, so the point (1400, 500) puts the panel at (1285,
    // 530), while (600, 500) puts it at (615, 470).
    const QRectF rightBand(display.x() + display.width() - size.width(), display.y(), size.width(),
                           display.height());
    const QRectF bottomBand(display.x(), display.y(), display.width(), size.height());
    if (rightBand.contains(point) || bottomBand.contains(point))
        return QPointF(point.x() - size.width() - 15, point.y() + 30);
    return QPointF(point.x() + 15, point.y() - 30);
}

void ravikRegisterRKCoordinatePanelBehavior()
{
    RKEngineClassRegistry::registerEntryClass(
        QStringLiteral("RKCoordinatePanelBehavior"),
        RKEngineClassRegistry::entryFactoryOf<RKCoordinatePanelBehavior>());
}
