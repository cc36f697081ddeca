/*
 * Runs the crop tool from the drawn area to the cropped document. startExecution() sets up the
 * covering and the area tool on the layer engine; flattenImage() then reads the invert state,
 * turns the first area into a crop effect and lets the base class flatten. Keeping an area also
 * resizes the canvas to match the cropped picture, with a single undo step for that change.
 * Without a layer engine, these steps do nothing.
 */
#include "Engine/DrawableObjects/RKCropCreator.h"

#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKCropEffect.h"
#include "Engine/DrawableObjects/RKCropStyleObjectCreator.h"
#include "Engine/DrawableObjects/RKHighlightObjectCreator.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKHighlightLayerEngine.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKUndoManager.h"
#include "Engine/Tools/NSBezierPath_Clipping.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Platform/Imaging/CIGeometry.h"

#include <QWidget>

RKLayerEngine::ToolTable RKCropCreator::getTools()
{
    return toolTableWith(kCropToolId, std::make_shared<RKHighlightObjectCreator>(layerEngine()));
}

RKLayerEngine::ToolTable RKCropCreator::getHighlightTools()
{
    // The same tool id as in getTools(), but this table makes the covering, while the other makes
    // the areas.
    return toolTableWith(kCropToolId, std::make_shared<RKCropStyleObjectCreator>(layerEngine()));
}

void RKCropCreator::configureLayerEngine()
{
    RKCommonCreator::configureLayerEngine();
    // Made by name: the behaviour lives with the capture code, above the annotation kinds.
    const auto behavior = std::dynamic_pointer_cast<RKEventHandler>(
        RKEngineClassRegistry::createEntry(QStringLiteral("RKCoordinatePanelBehavior"), layerEngine()));
    // An unregistered name or an object of another type leaves the pointer null, and the tool
    // works without the panel.
    if (behavior && layerEngine())
        layerEngine()->addBehavior(behavior);
}

void RKCropCreator::startExecution()
{
    if (!layerEngine())
        return;
    layerEngine()->executeToolWithInfo({{kStyleObjectActionId, kCropToolId}});
    layerEngine()->executeToolWithInfo({{kActionID, kCropToolId}});
}

bool RKCropCreator::isCropAreaSelected() const
{
    return layerEngine() && !layerEngine()->objectContainer().isEmpty();
}

void RKCropCreator::invertSelection(bool invert)
{
    if (layerEngine())
        layerEngine()->setShouldInvertHighlight(invert);
}

void RKCropCreator::invertSelection()
{
    if (layerEngine())
        layerEngine()->setShouldInvertHighlight(!layerEngine()->shouldInvertHighlight());
}

void RKCropCreator::flagsChanged(const RKEvent &event)
{
    if (layerEngine())
        layerEngine()->flagsChanged(event);
}

bool RKCropCreator::flattenImage()
{
    const bool inverted = layerEngine() && layerEngine()->shouldInvertHighlight();
    // The effect is added before the base class flattens, so that flattening finds it. With no
    // area drawn, nothing is added and the flattening still runs.
    cropImageWithArea(inverted ? RKCropEffect::kCutArea : RKCropEffect::kKeepArea);
    return RKCommonCreator::flattenImage();
}

void RKCropCreator::cropImageWithArea(int areaId)
{
    const auto document = engine() ? engine()->activeImageDocument() : nullptr;
    if (!layerEngine() || layerEngine()->objectContainer().isEmpty() || !document)
        return;
    const platform::BezierPath area = layerEngine()->objectContainer().first()->transformedPath();
    // Parts of the area beyond the canvas are dropped: on an 800 by 600 canvas, an area from (700,
    // 500) sized 200 by 200 leaves 100 by 100. An area wholly outside leaves nothing and ends the
    // crop.
    const platform::BezierPath intersection = NSBezierPath_Clipping::pathFromIntersectionWithPath(
        area, platform::BezierPath::bezierPathWithRect(document->getCanvasRect()));
    if (intersection.isEmpty() || intersection.bounds().isEmpty())
        return;
    addCropEffectWithProperties(
        {{kCropAreaIdKey, areaId}, {kCropPathKey, QVariant::fromValue(intersection)}});
    // Cutting out keeps the picture's full size, so only the keeping case touches the canvas.
    if (areaId & RKCropEffect::kKeepArea) {
        // The picture is cut to the area's whole pixels, so the canvas takes the same size.
        const QSizeF size = platform::ciIntegralRect(intersection.bounds()).size();
        // A centre at half the size puts the canvas corner at the origin, where the effect's
        // result starts: 41 by 30 gives (20.5, 15).
        setCanvasWithRect(QRectF(QPointF(size.width() / 2, size.height() / 2), size));
    }
}

void RKCropCreator::addCropEffectWithProperties(const QVariantMap &properties)
{
    auto effect = std::make_shared<RKCropEffect>();
    effect->initWithInfo(properties);
    // Without a properties handler the effect simply carries no tool id.
    if (propertiesHandler())
        effect->setToolId(propertiesHandler()->propertiesDict().value(kToolActionId).toString());
    if (dataSource())
        dataSource()->addEffect(effect);
}

void RKCropCreator::setCanvasWithRect(const QRectF &rect)
{
    const auto document = engine() ? engine()->activeImageDocument() : nullptr;
    const auto canvas =
        document ? std::dynamic_pointer_cast<RKCanvasObject>(document->getCanvasObject()) : nullptr;
    if (!canvas)
        return;
    const QRectF current = canvas->getCanvasRect();
    if (const auto undo = getActiveUndoManager()) {
        // Built the same way as the argument, with the centre in place of the origin, so the undo
        // can pass it straight back in. Running it registers the opposite step, which becomes the
        // redo.
        const QRectF back(current.center(), current.size());
        undo->registerUndo(this, [this, back] { setCanvasWithRect(back); });
    }
    const auto canvasUndo = canvas->currentUndoManager();
    // moveToLocation() and setSize() register undo steps of their own, which would come on top of
    // the one above. That one is registered first, in case both managers are the same.
    if (canvasUndo)
        canvasUndo->disableUndoRegistration();
    canvas->moveToLocation(rect.topLeft());
    canvas->setSize(rect.size());
    if (canvasUndo)
        canvasUndo->enableUndoRegistration();
    // Both canvases; the view repaints all of itself when the canvas moved within it.
    if (dataSource())
        dataSource()->setNeedsDisplayInRect(current.united(rect));
}

void ravikRegisterRKCropCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKCropCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKCropCreator>());
}
