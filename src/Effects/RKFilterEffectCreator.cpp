/*
 * Runs the filter tool from the moment it begins until it is left: it seeds the properties a
 * filter group starts from, applies the effect at once, and turns presses and drags on the centre
 * handle into property changes. The chosen filter and its centre are looked up in the properties
 * handler when needed instead of being cached, so panel changes show at the next event. A drag
 * writes the new centre to the panel by key path and does not touch the filter itself. The press
 * opens an undo group and the release closes it, with the drag flag linking the two.
 */
#include "Effects/RKFilterEffectCreator.h"

#include "Effects/RKEffect.h"
#include "Effects/RKEffectKeys.h"
#include "Effects/RKFilterGroup.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Platform/Foundation/KeyValueObject.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Imaging/CIFilter.h"
#include "Platform/Imaging/CIVector.h"

QVariantMap RKFilterEffectCreator::getProperties() const
{
    QVariantMap properties = RKEffectCreator::getProperties();
    // The group reads this category in setBasicProperties and so offers the filters rather than
    // the adjustments; isEffectEquals later recognises the tool's own groups by it.
    properties.insert(kFilterCategoryId, kFilterToolCategory);
    // Every filter whose centre can be placed starts at the canvas centre.
    const QRectF canvas = dataSource() ? dataSource()->activeCanvasRect() : QRectF();
    // Both ends of the range belong to it. An id without an entry yields an empty map, which the
    // test below skips, so no empty entries are added.
    for (int i = kFilterStartMask; i <= kFilterEndMask; ++i) {
        const QString itemId = QString::number(i);
        QVariantMap entry = properties.value(itemId).toMap();
        if (!entry.contains(kPositionController))
            continue;
        // A canvas at 0, 0 of 800 by 600 gives the centre 400, 300. Without a data source the
        // rectangle is null and the centre is 0, 0.
        entry.insert(platform::kCIInputCenterKey,
                     QVariant::fromValue(platform::CIVector::vectorWithPoint(canvas.center())));
        // The entry is a copy of the stored map, so the new centre is lost unless it is written
        // back.
        properties.insert(itemId, entry);
    }
    return properties;
}

bool RKFilterEffectCreator::isEffectEquals(const RKEffect &effect) const
{
    const auto *group = dynamic_cast<const RKFilterGroup *>(&effect);
    // The class alone does not settle it, since the adjust tool uses the same group class with
    // another category. The cast gives null for other kinds of effect, and the test on it must
    // come before the category is read.
    return RKEffectCreator::isEffectEquals(effect) && group && group->filterCategory() == kFilterToolCategory;
}

void RKFilterEffectCreator::beginEventHandler()
{
    applyEffect();
}

void RKFilterEffectCreator::executeActionWithInfo(const QVariantMap &)
{
    // Begun already when the tool was picked; a second run finds the effect there.
    applyEffect();
}

void RKFilterEffectCreator::resignEventHandler()
{
    cleanup();
    // Only the steps of this tool's effects go: the annotation history is not the filter tool's.
    if (dataSource())
        for (const std::shared_ptr<RKEffect> &effect : dataSource()->activeEffects())
            if (effect && isEffectEquals(*effect))
                effect->setUndoManager(nullptr);
    RKEffectCreator::resignEventHandler();
}

QString RKFilterEffectCreator::activeItemId() const
{
    // This is the key RKFilterGroup returns from getItemStateKey, so tool and group agree on which
    // filter is chosen. The result is empty without a handler or a stored state.
    return propertiesHandler() ? propertiesHandler()->propertiesDict().value(kFilterStateKey).toString()
                               : QString();
}

bool RKFilterEffectCreator::isCustomPositionControllerSupported() const
{
    if (!propertiesHandler())
        return false;
    const QVariantMap entry = propertiesHandler()->propertiesDict().value(activeItemId()).toMap();
    // Both conditions are needed: the controller kind and a stored centre. An id with no entry
    // gives an empty map whose controller reads as 0, so the answer is false and no handle
    // appears.
    return entry.value(kPositionController).toInt() == 2 && entry.contains(platform::kCIInputCenterKey);
}

std::optional<QPointF> RKFilterEffectCreator::activeCentre() const
{
    // A true answer also means that there is a properties handler, which the lookup below
    // dereferences without a test of its own.
    if (!isCustomPositionControllerSupported())
        return std::nullopt;
    const QVariant centre = propertiesHandler()
                                ->propertiesDict()
                                .value(activeItemId())
                                .toMap()
                                .value(platform::kCIInputCenterKey);
    // A value of another type would convert to a default vector and put the handle at a point
    // nobody chose, so it counts as no centre.
    if (!centre.canConvert<platform::CIVector>())
        return std::nullopt;
    return centre.value<platform::CIVector>().pointValue();
}

std::shared_ptr<platform::UndoManager> RKFilterEffectCreator::effectsUndoManager() const
{
    // The first matching effect decides, even if its manager is null; later ones are not tried.
    // Callers must therefore expect null.
    if (dataSource())
        for (const std::shared_ptr<RKEffect> &effect : dataSource()->activeEffects())
            if (effect && isEffectEquals(*effect))
                return effect->undoManager();
    return nullptr;
}

void RKFilterEffectCreator::mouseDown(const RKEvent &event)
{
    RKEffectCreator::mouseDown(event);
    // Cleared before the early returns, so that after a press that misses the handle the following
    // drag and release leave the centre and the undo history alone.
    mDragOnPositionObject = false;
    const std::optional<QPointF> centre = activeCentre();
    if (!centre || !dataSource())
        return;
    // The zoom and the centre may have changed since the last event, so both are set again before
    // the hit test.
    mPoint.setZoomFactor(dataSource()->zoomFactor());
    mPoint.setLocation(*centre);
    if (mPoint.hitTest(mouseDownPoint()) == 0)
        return;
    mDragOnPositionObject = true;
    // Keeps the handle from jumping to the pointer. With the centre at 100, 100 and a press at
    // 103, 98 the offset is -3, 2; dragging to 110, 98 then puts the centre at 107, 100.
    mGrabOffset = *centre - mouseDownPoint();
    showCursorAt(mouseDownPoint());
    // The whole drag is one step of the effects' history.
    if (const auto undo = effectsUndoManager())
        undo->beginUndoGrouping();
}

void RKFilterEffectCreator::mouseDragged(const RKEvent &event)
{
    RKEffectCreator::mouseDragged(event);
    auto *panel = dynamic_cast<platform::KeyValueObject *>(propertiesHandler());
    if (!mDragOnPositionObject || !panel || !dataSource())
        return;
    // The offset is added before the restriction, so it is the handle, not the pointer, that is
    // kept inside the canvas.
    const QPointF location =
        mPoint.restrictedToCanvas(mouseDragPoint() + mGrabOffset, dataSource()->activeCanvasRect());
    mPoint.setLocation(location);
    // Through the panel, which the filter follows.
    panel->setValueForKeyPath(
        QVariant::fromValue(platform::CIVector::vectorWithPoint(location)),
        QStringLiteral("mFilterProperties.%1.%2").arg(activeItemId(), platform::kCIInputCenterKey));
    dataSource()->setNeedsDisplayInRect(dataSource()->activeCanvasRect());
}

void RKFilterEffectCreator::mouseUp(const RKEvent &event)
{
    RKEffectCreator::mouseUp(event);
    if (!mDragOnPositionObject)
        return;
    // Must be cleared before showCursorAt below, which would otherwise still choose the closed
    // hand.
    mDragOnPositionObject = false;
    // The manager is looked up anew and need not be the one the press found, so a group is ended
    // only where one is open.
    if (const auto undo = effectsUndoManager(); undo && undo->groupingLevel() > 0)
        undo->endUndoGrouping();
    showCursorAt(mouseUpPoint());
}

void RKFilterEffectCreator::mouseMoved(const RKEvent &event)
{
    RKEffectCreator::mouseMoved(event);
    showCursorAt(mouseMovedPoint());
}

void RKFilterEffectCreator::showCursorAt(QPointF point)
{
    RKCursorController *cursors = dataSource() ? dataSource()->cursorManager() : nullptr;
    if (!cursors)
        return;
    bool overHandle = false;
    if (const std::optional<QPointF> centre = activeCentre()) {
        mPoint.setZoomFactor(dataSource()->zoomFactor());
        mPoint.setLocation(*centre);
        overHandle = mPoint.hitTest(point) != 0;
    }
    // The drag is tested first because the handle stops at the canvas while the pointer can go on,
    // and the closed hand should stay even when the pointer is no longer over it.
    const Qt::CursorShape shape = mDragOnPositionObject ? Qt::ClosedHandCursor
                                  : overHandle          ? Qt::OpenHandCursor
                                                        : Qt::ArrowCursor;
    cursors->setCurrentCursor(QCursor(shape));
    cursors->updateCursor();
}

void RKFilterEffectCreator::drawSelectedState(platform::GraphicsContext &context)
{
    const std::optional<QPointF> centre = activeCentre();
    if (!centre || !dataSource())
        return;
    mPoint.setZoomFactor(dataSource()->zoomFactor());
    mPoint.setLocation(*centre);
    context.saveGraphicsState();
    // A handle near the border is cut off at the canvas. The saved state keeps this clip from
    // reaching whatever is drawn next.
    context.clipToRect(dataSource()->activeCanvasRect());
    mPoint.draw(context);
    context.restoreGraphicsState();
}

void ravikRegisterRKFilterEffectCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKFilterEffectCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKFilterEffectCreator>());
}
