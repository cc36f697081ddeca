#include "Engine/RKEngineClassRegistry.h"

#include "Engine/Actions/RKAlignmentAction.h"
#include "Engine/Actions/RKAnnotationOperationHandler.h"
#include "Engine/Actions/RKClipboardImportHandler.h"
#include "Engine/Actions/RKColorChangeAction.h"
#include "Engine/Actions/RKFlattenAction.h"
#include "Engine/Actions/RKFlipActions.h"
#include "Engine/Actions/RKLayerOrderActions.h"
#include "Engine/Actions/RKLockActions.h"
#include "Engine/Actions/RKPaletteModeActions.h"
#include "Engine/Actions/RKResizeLayerActions.h"
#include "Engine/Actions/RKRevertToOriginalActionHanlder.h"
#include "Engine/Actions/RKSelectionActions.h"
#include "Engine/Actions/RKTextFontActions.h"
#include "Engine/DrawableObjects/RKArrowCreator.h"
#include "Engine/DrawableObjects/RKLineCreator.h"
#include "Engine/DrawableObjects/RKShapeObjectCreator.h"
#include "Engine/RKAreaSelectionCreator.h"
#include "Engine/RKBaseSelectionHandler.h"
#include "Engine/RKCloseKnobHandler.h"
#include "Engine/RKDragger.h"
#include "Engine/RKDummyHandler.h"
#include "Engine/RKMouseFollower.h"
#include "Engine/RKResizer.h"
#include "Engine/RKRotator.h"
#include "Engine/RKSelectionHandler.h"
#include "Engine/RKSpaceDragger.h"
#include "UI/Properties/RKPropertiesHandler.h"

#include <QMap>
#include <QMutex>

namespace {

struct Registry {
    QMutex mutex;
    QMap<QString, RKEngineClassRegistry::EntryFactory> entries;
    QMap<QString, RKEngineClassRegistry::PanelFactory> panels;
};

template <class T> void add(Registry &registry, const QString &name)
{
    registry.entries.insert(name, RKEngineClassRegistry::entryFactoryOf<T>());
}

Registry &registry()
{
    // The engine's own actions; handlers, creators and panels of other folders register themselves.
    static Registry *const shared = [] {
        auto *made = new Registry;
        add<RKFrontLayer>(*made, QStringLiteral("RKFrontLayer"));
        add<RKBackLayer>(*made, QStringLiteral("RKBackLayer"));
        add<RKEffectAction>(*made, QStringLiteral("RKEffectAction"));
        add<RKToolAction>(*made, QStringLiteral("RKToolAction"));
        add<RKOrganizerAction>(*made, QStringLiteral("RKOrganizerAction"));
        add<RKLockAction>(*made, QStringLiteral("RKLockAction"));
        add<RKUnLockAction>(*made, QStringLiteral("RKUnLockAction"));
        add<RKFlipHorizontalAction>(*made, QStringLiteral("RKFlipHorizontalAction"));
        add<RKFLipVerticalAction>(*made, QStringLiteral("RKFLipVerticalAction"));
        add<RKColorChangeAction>(*made, QStringLiteral("RKColorChangeAction"));
        add<RKTextFontChangeAction>(*made, QStringLiteral("RKTextFontChangeAction"));
        add<RKTextFontAttributesChangeAction>(*made, QStringLiteral("RKTextFontAttributesChangeAction"));
        add<RKResizeCanvasLayer>(*made, QStringLiteral("RKResizeCanvasLayer"));
        add<RKResizeImageLayer>(*made, QStringLiteral("RKResizeImageLayer"));
        add<RKResizeCanvasToFitAction>(*made, QStringLiteral("RKResizeCanvasToFitAction"));
        add<RKFlattenAction>(*made, QStringLiteral("RKFlattenAction"));
        add<RKAlignmentAction>(*made, QStringLiteral("RKAlignmentAction"));
        add<RKRevertToOriginalActionHanlder>(*made, QStringLiteral("RKRevertToOriginalActionHanlder"));
        add<RKAllAnnotationsSelectionHandler>(*made, QStringLiteral("RKAllAnnotationsSelectionHandler"));
        add<RKInvertSelectionHandler>(*made, QStringLiteral("RKInvertSelectionHandler"));
        add<RKSelectionHandler>(*made, QStringLiteral("RKSelectionHandler"));
        add<RKDummyHandler>(*made, QStringLiteral("RKDummyHandler"));
        add<RKAnnotationOperationHandler>(*made, QStringLiteral("RKAnnotationOperationHandler"));
        add<RKClipboardImportHandler>(*made, QStringLiteral("RKClipboardImportHandler"));
        // The layer engines' handlers, which their handler tables name.
        add<RKBaseSelectionHandler>(*made, QStringLiteral("RKBaseSelectionHandler"));
        add<RKDragger>(*made, QStringLiteral("RKDragger"));
        add<RKResizer>(*made, QStringLiteral("RKResizer"));
        add<RKRotator>(*made, QStringLiteral("RKRotator"));
        add<RKMouseFollower>(*made, QStringLiteral("RKMouseFollower"));
        add<RKRelaxedMouseFollower>(*made, QStringLiteral("RKRelaxedMouseFollower"));
        add<RKAspectRatioHandler>(*made, QStringLiteral("RKAspectRatioHandler"));
        add<RKSpaceDragger>(*made, QStringLiteral("RKSpaceDragger"));
        add<RKCloseKnobHandler>(*made, QStringLiteral("RKCloseKnobHandler"));
        add<RKShapeObjectCreator>(*made, QStringLiteral("RKShapeObjectCreator"));
        add<RKLineCreator>(*made, QStringLiteral("RKLineCreator"));
        add<RKArrowCreator>(*made, QStringLiteral("RKArrowCreator"));
        add<RKAreaSelectionCreator>(*made, QStringLiteral("RKAreaSelectionCreator"));
        return made;
    }();
    return *shared;
}

} // namespace

bool RKEngineClassRegistry::registerEntryClass(const QString &className, EntryFactory factory)
{
    Registry &shared = registry();
    QMutexLocker locker(&shared.mutex);
    if (className.isEmpty() || !factory || shared.entries.contains(className))
        return false;
    shared.entries.insert(className, std::move(factory));
    return true;
}

bool RKEngineClassRegistry::registerPanelClass(const QString &className, PanelFactory factory)
{
    Registry &shared = registry();
    QMutexLocker locker(&shared.mutex);
    if (className.isEmpty() || !factory || shared.panels.contains(className))
        return false;
    shared.panels.insert(className, std::move(factory));
    return true;
}

bool RKEngineClassRegistry::isEntryClass(const QString &className)
{
    Registry &shared = registry();
    QMutexLocker locker(&shared.mutex);
    return shared.entries.contains(className);
}

bool RKEngineClassRegistry::isPanelClass(const QString &className)
{
    Registry &shared = registry();
    QMutexLocker locker(&shared.mutex);
    return shared.panels.contains(className);
}

std::shared_ptr<IAction> RKEngineClassRegistry::createEntry(const QString &className,
                                                            RKObjectCreatorDataSource *dataSource)
{
    EntryFactory factory;
    {
        Registry &shared = registry();
        QMutexLocker locker(&shared.mutex);
        factory = shared.entries.value(className);
    }
    // Made outside the lock: a new entry may ask for the engine, which may be making its tables.
    return factory ? factory(dataSource) : nullptr;
}

std::shared_ptr<RKPropertiesHandler> RKEngineClassRegistry::createPanel(const QString &className)
{
    PanelFactory factory;
    {
        Registry &shared = registry();
        QMutexLocker locker(&shared.mutex);
        factory = shared.panels.value(className);
    }
    return factory ? factory() : nullptr;
}
