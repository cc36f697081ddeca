#include "Engine/DrawableObjects/RKEraserCreator.h"

#include "Document/RKDocument.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Global Declarations/RKPropertiesHandler.h"

#include <utility>

RKEraserCreator::RKEraserCreator(RKObjectCreatorDataSource *dataSource) : RKBaseCreator(dataSource)
{
}

RKEraserCreator::~RKEraserCreator() = default;

std::optional<QCursor> RKEraserCreator::cursor() const
{
    return toolCursorNamed(QStringLiteral("cursor_eraser"));
}

void RKEraserCreator::mouseDown(const RKEvent &event)
{
    RKBaseCreator::mouseDown(event);
    const QVariantMap properties = toolProperties();
    // A movie document has no base picture: there is nothing to erase.
    mImageObject = RKEngine::sharedEngine()->activeDocumentBaseImage();
    if (mImageObject)
        mImageObject->startEraserAtPoint(mouseDownPoint(), properties.value(kStrokeWidthKey).toUInt());
}

void RKEraserCreator::mouseDragged(const RKEvent &event)
{
    RKBaseCreator::mouseDragged(event);
    if (mImageObject)
        mImageObject->moveEraserToPoint(mouseDragPoint());
}

void RKEraserCreator::mouseUp(const RKEvent &event)
{
    RKBaseCreator::mouseUp(event);
    const std::shared_ptr<RKImageObject> image = std::exchange(mImageObject, nullptr);
    if (!image || !image->currentEraser())
        return;
    image->EndEraserAtPoint(mouseUpPoint());
    // Only a stroke the picture took makes the document annotated.
    if (const std::shared_ptr<RKDocument> document = RKEngine::sharedEngine()->getActiveDocument())
        document->updateDocumentAnnotationState(true);
}

void RKEraserCreator::keyDown(const RKEvent &event)
{
    if (event.keyCode() == kEscapeKeyCode)
        cleanUpDanglingObject();
    RKBaseCreator::keyDown(event);
}

void RKEraserCreator::cleanUpDanglingObject()
{
    if (const std::shared_ptr<RKImageObject> image = std::exchange(mImageObject, nullptr))
        image->setCurrentEraser(std::nullopt);
    RKBaseCreator::cleanUpDanglingObject();
}

void ravikRegisterRKEraserCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKEraserCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKEraserCreator>());
}
