#include "Engine/DrawableObjects/RKAnnotationShapeCreator.h"

#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKTextEditor.h"

RKAnnotationShapeCreator::RKAnnotationShapeCreator(RKObjectCreatorDataSource *dataSource)
    : RKShapeObjectCreator(dataSource), mTextEditor(std::make_shared<RKTextEditor>(dataSource))
{
}

RKAnnotationShapeCreator::~RKAnnotationShapeCreator() = default;

std::shared_ptr<RKShapeObject> RKAnnotationShapeCreator::shapeClass() const
{
    return std::make_shared<RKShapeText>(nullptr, nullptr);
}

void RKAnnotationShapeCreator::mouseUp(const RKEvent &event)
{
    if (creation() != RKCreationStyle::DragOut) {
        RKShapeObjectCreator::mouseUp(event);
        return;
    }
    giveLayersToPendingShape();
    enableUndo();
    const auto shape = pendingShape();
    if (!shape)
        return;
    const QSizeF size = shape->size();
    RKEventManager *stack = owningStack() ? owningStack() : getEventManager();
    // A click without a drag adds nothing; a shape of no width but some height is kept.
    if (size != QSizeF(0, 0) && size != QSizeF(1, 1) && RKEngine::sharedEngine()->hasActiveDocument() &&
        stack) {
        mTextEditor->setDelegate(this);
        mTargetObject = shape;
        addToDataSource(shape);
        mTextEditor->setMouseDownPoint(mouseDownPoint());
        stack->pushEventHandler(mTextEditor);
        mTextEditor->mouseUp(event);
        return;
    }
    setToolCursor();
    shape->updateDirtyRect();
    setPendingObject(nullptr);
}

void RKAnnotationShapeCreator::removeTargetObject()
{
    removePendingObject();
    mTargetObject = nullptr;
    setToolCursor();
}

void ravikRegisterRKAnnotationShapeCreator()
{
    RKEngineClassRegistry::registerEntryClass(
        QStringLiteral("RKAnnotationShapeCreator"),
        RKEngineClassRegistry::entryFactoryOf<RKAnnotationShapeCreator>());
}
