/*
 * Builds a palette entry from class names and joins its handler to its panel. toolWithActionID
 * creates the handler first, settles which panel class applies, and leaves the joining and the
 * image loading to the constructor. The tool shares ownership of both objects, but the handler
 * receives the panel as a raw pointer.
 */
#include "Engine/RKTool.h"

#include "Effects/RKEffectRegistry.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/RKBaseEventHandler.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Platform/Foundation/Bundle.h"

#include <QLoggingCategory>

// Defined here once; RKToolManager.cpp declares the same category and logs through it.
Q_LOGGING_CATEGORY(lcTools, "ravik.engine.tools")

RKTool::RKTool(const QString &actionId, std::shared_ptr<RKEventHandler> creator,
               std::shared_ptr<RKPropertiesHandler> propertiesController, const QString &imageName)
    : mToolCreator(std::move(creator)), mToolPropertiesController(std::move(propertiesController)),
      mActionID(actionId), mImageName(imageName)
{
    // The body must read the members, since the creator and panel parameters have been moved from.
    if (!imageName.isEmpty()) {
        const QString path = platform::Bundle::mainBundle().pathForResource(imageName, QStringLiteral("png"));
        // With no name or no such png in the main bundle, mToolImage stays a null QImage, while
        // imageName() still returns the given name.
        if (!path.isEmpty())
            mToolImage = CreateCGImageFromFile(path);
    }
    // A tool without a panel of its own leaves its creator's panel as it is (the marquee's shapes take
    // the marquee's panel, which chooses their shape).
    if (auto *base = dynamic_cast<RKBaseEventHandler *>(mToolCreator.get());
        base && mToolPropertiesController)
        base->setPropertiesHandler(mToolPropertiesController.get());
}

std::shared_ptr<RKTool> RKTool::toolWithActionID(const QString &actionId, const QString &creatorClass,
                                                 const QString &panelClass, const QString &imageName,
                                                 RKObjectCreatorDataSource *dataSource)
{
    // Null both for a class the registry cannot make and for one that is not an RKEventHandler.
    auto creator = std::dynamic_pointer_cast<RKEventHandler>(
        RKEngineClassRegistry::createEntry(creatorClass, dataSource));
    if (!creator) {
        qCWarning(lcTools) << "tool" << actionId << "skipped: no handler class" << creatorClass;
        return nullptr;
    }
    // A row that names no panel takes the one its kind or effect describes.
    QString panelName = panelClass;
    // Annotation kinds are asked first, and effects only when no kind claims the creator. If
    // neither does, the name stays empty.
    if (panelName.isEmpty()) {
        if (const RKAnnotationKind *kind = RKAnnotationRegistry::kindForCreator(creatorClass))
            panelName = kind->panelClassName;
        else if (const RKEffectKind *effect = RKEffectRegistry::kindForCreator(creatorClass))
            panelName = effect->panelClassName;
    }
    auto panel = RKEngineClassRegistry::createPanel(panelName);
    // Only a name that yields no panel is logged; a tool with no panel name at all is a normal
    // case.
    if (!panel && !panelName.isEmpty())
        qCInfo(lcTools) << "tool" << actionId << "has no panel: no panel class" << panelName;
    return std::make_shared<RKTool>(actionId, std::move(creator), std::move(panel), imageName);
}
