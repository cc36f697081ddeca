/*
 * Runs the spotlight tool from start to flattening. It supplies the creators for areas and
 * backdrop, starts both through the layer engine, and then reacts in objectDidModify as objects
 * come, go or change selection. There it binds objects to the panel in both directions, keeps the
 * panel's dirty state and posts selection changes. On flattening, the areas, the backdrop and the
 * invert flag are first recorded as an effect in the data source.
 */
#include "Engine/DrawableObjects/RKSpotlightCreator.h"

#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKHighlightObjectCreator.h"
#include "Engine/DrawableObjects/RKSpotlightEffect.h"
#include "Engine/DrawableObjects/RKSpotlightStyleObjectCreator.h"
#include "Engine/ILayerEngine.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKHighlightLayerEngine.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKBindable.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Platform/Foundation/NotificationCenter.h"

// The same tool id appears in both tables: here it leads to the creator of areas, in
// getHighlightTools to the creator of the backdrop.
RKLayerEngine::ToolTable RKSpotlightCreator::getTools()
{
    return toolTableWith(kSpotlightToolId, std::make_shared<RKHighlightObjectCreator>(layerEngine()));
}

RKLayerEngine::ToolTable RKSpotlightCreator::getHighlightTools()
{
    return toolTableWith(kSpotlightToolId, std::make_shared<RKSpotlightStyleObjectCreator>(layerEngine()));
}

void RKSpotlightCreator::startExecution()
{
    const auto document = engine() ? engine()->activeImageDocument() : nullptr;
    // The panel receives the flat picture before either tool runs. Without a document, picture or
    // panel this step is skipped and the tools still start.
    if (document && !document->flatImage().isNull() && propertiesHandler())
        propertiesHandler()->setPropertyForKey(document->flatImage(), kFillImageKey);
    if (!layerEngine())
        return;
    // The same tool id is sent twice under different keys, the style object first and the area
    // tool second.
    layerEngine()->executeToolWithInfo({{kStyleObjectActionId, kSpotlightToolId}});
    layerEngine()->executeToolWithInfo({{kActionID, kSpotlightToolId}});
}

bool RKSpotlightCreator::isSpotlightAreaSelected() const
{
    // True as soon as the container holds an object, whether or not that object is selected.
    return layerEngine() && !layerEngine()->objectContainer().isEmpty();
}

void RKSpotlightCreator::invertSelection(bool invert)
{
    if (layerEngine())
        layerEngine()->setShouldInvertHighlight(invert);
}

void RKSpotlightCreator::invertSelection()
{
    if (layerEngine())
        layerEngine()->setShouldInvertHighlight(!layerEngine()->shouldInvertHighlight());
}

void RKSpotlightCreator::flagsChanged(const RKEvent &event)
{
    if (layerEngine())
        layerEngine()->flagsChanged(event);
}

void RKSpotlightCreator::shapeSelectionChanged()
{
    if (layerEngine())
        layerEngine()->setSelection(nullptr);
}

void RKSpotlightCreator::updateUndoEnabledState(bool enabled)
{
    if (isSpotlightAreaSelected() || !engine())
        return;
    const auto undo = engine()->getActiveUndoManager();
    if (!undo)
        return;
    if (enabled)
        undo->enableUndoRegistration();
    else
        undo->disableUndoRegistration();
}

bool RKSpotlightCreator::flattenImage()
{
    // The effect is added before the base class flattens; the result returned is that of the
    // flattening alone.
    addSpotlightObject();
    return RKCommonCreator::flattenImage();
}

void RKSpotlightCreator::addSpotlightObject()
{
    auto effect = std::make_shared<RKSpotlightEffect>();
    if (layerEngine())
        effect->initWithObjects(layerEngine()->objectContainer(), layerEngine()->getHighlightStyleObjects(),
                                layerEngine()->shouldInvertHighlight());
    // The tool id comes from the panel's dictionary, so without a panel it is left unset.
    if (propertiesHandler())
        effect->setToolId(propertiesHandler()->propertiesDict().value(kToolActionId).toString());
    if (dataSource())
        dataSource()->addEffect(effect);
}

RKBindable *RKSpotlightCreator::panelBindable() const
{
    // Null when there is no panel or the panel is not bindable; bind and unbind accept that and do
    // nothing.
    return dynamic_cast<RKBindable *>(propertiesHandler());
}

void RKSpotlightCreator::bind(RKBindable *a, RKBindable *b)
{
    if (!a || !b)
        return;
    // Each side is bound to the other so that changes can pass both ways; unbind has to take both
    // links away.
    a->bindObject(b);
    b->bindObject(a);
}

void RKSpotlightCreator::unbind(RKBindable *a, RKBindable *b)
{
    if (!a || !b)
        return;
    a->unBindObject(b);
    b->unBindObject(a);
}

bool RKSpotlightCreator::isBackgroundObject(const RKDrawableObject *object)
{
    // Compares the exact class name, so a subclass reporting another name would be treated as an
    // area.
    return object && object->className() == QLatin1String("RKSpotlightBackgroundObject");
}

void RKSpotlightCreator::objectDidModify(const std::shared_ptr<RKDrawableObject> &object, int modification)
{
    RKPropertiesHandler *panel = propertiesHandler();
    if (!panel)
        return;
    // A call without an object only reports the selection afresh.
    if (!object) {
        handleObjectSelection();
        return;
    }
    RKBindable *bindable = panelBindable();
    const bool backdrop = isBackgroundObject(object.get());
    switch (modification) {
    // The backdrop is bound as soon as it is added, while an area waits until it is selected and
    // only marks the effect dirty here.
    case kLayerObjectAdded:
        if (backdrop)
            bind(object.get(), bindable);
        else
            panel->setEffectDirty(true);
        break;
    case kLayerObjectRemoved:
        unbind(object.get(), bindable);
        if (!backdrop) {
            // The effect stays dirty only while the container still holds an object.
            panel->setEffectDirty(isSpotlightAreaSelected());
            handleObjectSelection();
        }
        break;
    case kLayerSelectionSet:
    case kLayerObjectWillBeDeselected:
        // Selection does not touch the backdrop's binding here, so the panel keeps controlling it
        // while areas are selected and deselected.
        if (backdrop)
            break;
        if (modification == kLayerSelectionSet)
            bind(object.get(), bindable);
        else
            unbind(object.get(), bindable);
        handleObjectSelection();
        break;
    case kLayerObjectAddedToSelection:
        // The panel follows one area only.
        if (layerEngine())
            for (const auto &selected : layerEngine()->selectedObjects())
                unbind(selected.get(), bindable);
        handleObjectSelection();
        break;
    default:
        break;
    }
}

void RKSpotlightCreator::handleObjectSelection()
{
    QStringList toolIds;
    qsizetype count = 0;
    if (layerEngine()) {
        const auto selected = layerEngine()->selectedObjects();
        // The count covers the whole selection, but objects without a tool id add nothing to the
        // list. Three selected objects, one of them without an id, give a count of 3 and two ids.
        count = selected.size();
        for (const auto &object : selected)
            if (!object->toolId().isEmpty())
                toolIds.append(object->toolId());
    }
    // Posted for an empty selection too, with a count of 0, so observers can tell that nothing is
    // selected any more.
    platform::NotificationCenter::defaultCenter().post(kEffectAnnotationSelectionChanged, layerEngine(),
                                                       {{kToolId, toolIds}, {kSelectedObjCnt, int(count)}});
}

void ravikRegisterRKSpotlightCreator()
{
    // The effect's registration names its creator by this same string, so the two have to stay
    // equal.
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKSpotlightCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKSpotlightCreator>());
}
