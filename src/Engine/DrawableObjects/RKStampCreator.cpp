/*
 * Places a stamp on a click, building it on press and handing it to the data source on release.
 * mouseDown makes the stamp pending before anything else is done to it, because
 * setSVGTemplateForStampType works on the pending object. Undo is off between press and release,
 * so each press must be matched by mouseUp or cleanUpDanglingObject.
 */
#include "Engine/DrawableObjects/RKStampCreator.h"

#include "Engine/DrawableObjects/CSVGTemplate.h"
#include "Engine/DrawableObjects/RKStampObject.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKUndoManager.h"

namespace {

// One height for all stamps; only the base width depends on the type.
constexpr double kStampHeight = 27.0;
constexpr double kStampTilt = 30.0;
constexpr double kCanvasScale = 0.002;

} // namespace

RKStampCreator::RKStampCreator(RKObjectCreatorDataSource *dataSource) : RKBaseCreator(dataSource)
{
}

RKStampCreator::~RKStampCreator() = default;

std::optional<QCursor> RKStampCreator::cursor() const
{
    return toolCursorNamed(QStringLiteral("StampCurs"));
}

QSizeF RKStampCreator::editDefaultStampSize(QSizeF size) const
{
    if (!dataSource())
        return QSizeF(0, 0);
    const QRectF canvas = RKEngine::sharedEngine()->getCanvasBounds();
    // A canvas of 1000 by 800 gives a factor of 2, so a base size of 81 by 27 becomes 162 by 54.
    const double factor = std::max(canvas.width(), canvas.height()) * kCanvasScale;
    return size * factor;
}

void RKStampCreator::setSVGTemplateForStampType(int32_t type)
{
    const auto stamp = std::dynamic_pointer_cast<RKStampObject>(pendingObject());
    if (!stamp)
        return;
    const QString name = RKStampObject::templateNameForType(type);
    stamp->setSize(editDefaultStampSize(QSizeF(RKStampObject::baseWidthForType(type), kStampHeight)));
    stamp->setTemplateName(name);
    std::shared_ptr<CSVGTemplate> art;
    if (const auto cached = mStampTemplates.constFind(name); cached != mStampTemplates.constEnd()) {
        // The cached art is shared with the first stamp, which turns it to its own angle, so a
        // copy starts again from 0. Its colour is replaced when the new stamp applies its own.
        art = (*cached)->copy();
        art->setRotationAngle(0);
    } else if ((art = RKStampObject::templateNamed(name))) {
        // The first stamp of a kind takes the read art itself; later ones take copies of it.
        mStampTemplates.insert(name, art);
    }
    // The art may be null when no file was found. Nothing is cached then, so the next click looks
    // for it again.
    stamp->setTemplate(art);
}

void RKStampCreator::mouseDown(const RKEvent &event)
{
    disableUndo();
    RKBaseCreator::mouseDown(event);
    const QVariantMap properties = toolProperties();
    auto stamp = std::make_shared<RKStampObject>(layerForKey(kAnnotationLayer), layerForKey(kSelectionLayer));
    stamp->setCurrentUndoManager(getActiveUndoManager());
    setPendingObject(stamp);
    setSVGTemplateForStampType(properties.value(kStampTypeKey).toInt());
    // Follows the art, so that the panel's colour is applied to the template just set.
    stamp->setProperties(properties);
    stamp->setZoomFactor(zoomFactor());
    stamp->setToolId(properties.value(kToolActionId).toString());
    stamp->moveToLocation(mouseDownPoint());
    stamp->rotateByAngle(kStampTilt);
}

void RKStampCreator::mouseDragged(const RKEvent &event)
{
    // The stamp stays where it was clicked.
    RKBaseEventHandler::mouseDragged(event);
}

void RKStampCreator::mouseUp(const RKEvent &event)
{
    // Undo must be on again before addToDataSource, or the stamp would be added while it is off.
    enableUndo();
    RKBaseCreator::mouseUp(event);
    if (const auto stamp = pendingObject()) {
        const QSizeF size = stamp->transformedPath().bounds().size();
        // An extent of 0 by 0, the size editDefaultStampSize answers without a data source, is not
        // worth adding.
        if (size != QSizeF(1, 1) && size != QSizeF(0, 0) && RKEngine::sharedEngine()->hasActiveDocument())
            addToDataSource(stamp);
        else
            stamp->updateDirtyRect();
    }
    setPendingObject(nullptr);
}

void RKStampCreator::cleanUpDanglingObject()
{
    // A click that is cut short gets no mouseUp, and undo would otherwise stay off.
    enableUndo();
    RKBaseCreator::cleanUpDanglingObject();
}

void ravikRegisterRKStampCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKStampCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKStampCreator>());
}
