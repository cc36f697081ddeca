/*
 * Turns a mouse drag into a callout and, if that callout is mutable, opens the text editor on it
 * at the release. The press makes the callout and holds it as the pending object, the drag resizes
 * it, and the release discards it, adds it, or adds it and pushes the editor on the event stack.
 * Undo is off from the press until the release or the clean-up. While text is typed, mTargetObject
 * holds the callout, and removeTargetObject ends that phase.
 */
#include "Engine/DrawableObjects/RKCalloutCreator.h"

#include "Engine/DrawableObjects/RKCallout.h"
#include "Engine/DrawableObjects/RKCalloutFactory.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKTextEditor.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKUndoManager.h"
#include "Engine/Tools/GeometryFunctions.h"

#include <array>
#include <cmath>
#include <utility>

RKCalloutCreator::RKCalloutCreator(RKObjectCreatorDataSource *dataSource)
    : RKBaseCreator(dataSource), mTextEditor(std::make_shared<RKTextEditor>(dataSource))
{
}

RKCalloutCreator::~RKCalloutCreator() = default;

QString RKCalloutCreator::cursorImageNameForType(int32_t type)
{
    // The index is the callout kind, so the order must follow the kind numbers: kind 3 gives "C4".
    // A number outside 0 to 7 gets "C3", the cursor of kind 0.
    static constexpr std::array<const char *, 8> kCursors{"C3", "C5", "C6", "C4", "C7", "C2", "C8", "C1"};
    return QString::fromLatin1(type >= 0 && type < int32_t(kCursors.size()) ? kCursors[size_t(type)] : "C3");
}

std::optional<QCursor> RKCalloutCreator::cursor() const
{
    return toolCursorNamed(cursorImageNameForType(toolProperties().value(kCalloutKey).toInt()));
}

void RKCalloutCreator::mouseDown(const RKEvent &event)
{
    RKBaseCreator::mouseDown(event);
    disableUndo();
    switchToCrosshairCursor();
    const QVariantMap properties = toolProperties();
    const auto callout =
        RKCalloutFactory::sharedInstance().createCallout(properties.value(kCalloutKey).toInt());
    // Without a callout nothing becomes pending, so the drag returns early and the release takes
    // its discard path.
    if (!callout)
        return;
    callout->setLayer(layerForKey(kAnnotationLayer), layerForKey(kSelectionLayer));
    callout->setProperties(properties);
    callout->setZoomFactor(zoomFactor());
    callout->setShadowProperties(toolShadowProperties());
    callout->setToolId(properties.value(kToolActionId).toString());
    callout->setCurrentUndoManager(getActiveUndoManager());
    setPendingObject(callout);
    // Starting at zero size lets a click without a drag fail the size test at the release.
    callout->setSize(QSizeF(0, 0));
    callout->moveToLocation(mouseDownPoint());
}

void RKCalloutCreator::mouseDragged(const RKEvent &event)
{
    RKBaseCreator::mouseDragged(event);
    const auto callout = pendingObject();
    if (!callout)
        return;
    QPointF point = mouseDragPoint();
    if (event.hasModifier(kShiftKeyMask)) {
        const QPointF offset = point - mouseDownPoint();
        const QSizeF square = MakePointEquidistant(QSizeF(offset.x(), offset.y()));
        point = mouseDownPoint() + QPointF(square.width(), square.height());
    }
    // The signs are kept, as they carry the mirroring. A press at (100, 100) dragged to (60, 130)
    // gives size (-40, 30) and centre (80, 115).
    const QPointF extent = point - mouseDownPoint();
    callout->setSize(QSizeF(extent.x(), extent.y()));
    callout->moveToLocation(mouseDownPoint() + extent / 2.0);
}

void RKCalloutCreator::mouseUp(const RKEvent &event)
{
    RKBaseCreator::mouseUp(event);
    enableUndo();
    const auto callout = std::dynamic_pointer_cast<RKCallout>(pendingObject());
    // Sides may be negative, so their absolute values are compared: -40 by 30 passes, 40 by 0.5 is
    // discarded.
    const bool sized =
        callout && std::fabs(callout->size().width()) >= 1.0 && std::fabs(callout->size().height()) >= 1.0;
    if (!sized || !RKEngine::sharedEngine()->hasActiveDocument()) {
        setToolCursor();
        removePendingObject();
        return;
    }
    if (!callout->isMutable()) {
        setToolCursor();
        addToDataSource(callout);
        setPendingObject(nullptr);
        return;
    }
    // The text is typed at once: the editor opens over the new bubble's body. A new bubble that is to
    // stay selected is selected once its text is in: selected now, it would bring the selection tool,
    // and that change of tool ends the edit before a key is typed.
    mTextEditor->setDelegate(this);
    // Set before addObject, because a clean-up during that call clears it and the check below
    // relies on seeing that.
    mTargetObject = callout;
    // take() also removes the key, so the data source is not asked to select the bubble now.
    QVariantMap info = actionInfo();
    mSelectsWhenTyped = info.take(kSelectAnnotationAfterDrawing).toInt() == 1;
    if (dataSource())
        dataSource()->addObject(callout, info);
    // Taken off the stack meanwhile (another tool chosen), the creator opens no editor: one left on the
    // stack with nothing to edit would swallow every press.
    if (!mTargetObject)
        return;
    if (RKEventManager *stack = owningStack() ? owningStack() : getEventManager()) {
        stack->pushEventHandler(mTextEditor);
        mTextEditor->mouseUp(event);
    }
}

void RKCalloutCreator::removeTargetObject()
{
    // The member is emptied before any further call, and a callout no longer among the annotations
    // is not selected.
    const std::shared_ptr<RKDrawableObject> typed = std::exchange(mTargetObject, nullptr);
    removePendingObject();
    if (std::exchange(mSelectsWhenTyped, false) && typed && dataSource() &&
        dataSource()->getAnnotations().contains(typed))
        dataSource()->setSelection(typed);
}

void RKCalloutCreator::cleanUpDanglingObject()
{
    // A tool dropped in mid-drag gets no release here, so undo is turned back on at this point
    // too.
    enableUndo();
    mTargetObject = nullptr;
    mSelectsWhenTyped = false;
    RKBaseCreator::cleanUpDanglingObject();
}

void ravikRegisterRKCalloutCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKCalloutCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKCalloutCreator>());
}
