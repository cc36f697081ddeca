/*
 * Turns the tool list into two tables, tools and effects, keyed by action id, and uses them to
 * link objects with their property panels. The constructor fills the tables, and the later methods
 * only look things up. An annotation or effect carries a toolId, which leads to its tool and from
 * there to the panel. When any link in that chain is absent, binding does nothing.
 */
#include "Engine/RKToolManager.h"

#include "Effects/RKEffect.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKActionManager.h"
#include "Engine/RKEventHandler.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Platform/Foundation/PropertyList.h"

#include <QLoggingCategory>

// The category itself is defined in RKTool.cpp.
Q_DECLARE_LOGGING_CATEGORY(lcTools)

namespace {

// Null for a null tool, for a tool without a panel and for a panel that is not an RKBindable, so
// callers need just one check. The tool keeps ownership of the panel.
RKBindable *panelOf(const std::shared_ptr<RKTool> &tool)
{
    return tool ? dynamic_cast<RKBindable *>(tool->getPropertiesController().get()) : nullptr;
}

} // namespace

RKToolManager::RKToolManager(const QString &toolListPath, RKActionManager *actionManager,
                             RKObjectCreatorDataSource *dataSource)
{
    buildTools(toolListPath, actionManager, dataSource);
}

void RKToolManager::buildTools(const QString &toolListPath, RKActionManager *actionManager,
                               RKObjectCreatorDataSource *dataSource)
{
    platform::Error error;
    const QVariantMap list = platform::PropertyList::readFile(toolListPath, &error).toMap();
    // An unreadable file and one whose root is not a dictionary both end up as an empty map. Both
    // tables then stay empty and lookups find no tool.
    if (list.isEmpty()) {
        qCWarning(lcTools) << "no tools: the tool list" << toolListPath << "cannot be read";
        return;
    }
    auto fill = [&](const QString &key, RKToolTable &table) {
        // Counts only entries that get a cell. If the first and third of three tools name a
        // pressed picture, they get places 0 and 1, and the second keeps -1.
        int cells = 0;
        for (const QVariant &value : list.value(key).toList()) {
            const QVariantMap entry = value.toMap();
            const QString actionId = entry.value(kActionID).toString();
            if (actionId.isEmpty())
                continue;
            auto tool = RKTool::toolWithActionID(actionId, entry.value(kToolCreator).toString(),
                                                 entry.value(kToolPropertiesHandler).toString(),
                                                 entry.value(kToolImage).toString(), dataSource);
            if (!tool)
                continue;
            // The palette offers the tools the list gives a chosen cell's picture, in the list's order.
            if (const QString pressed = entry.value(kToolPressedImage).toString(); !pressed.isEmpty())
                tool->setPaletteCell(cells++, pressed);
            table.insert(actionId, tool);
            // The action manager is given the tool's own handler, not a second one, so both reach
            // the same object under the same id.
            if (actionManager)
                actionManager->addActionObject(tool->getCreator(), actionId);
        }
    };
    fill(kTools, mToolSet);
    fill(kEffects, mEffectSet);
}

// The object's type picks the table, so an effect is never looked up among the tools. A null
// object fails both casts and gives null.
std::shared_ptr<RKTool> RKToolManager::getToolForObject(const RKBindable *object) const
{
    if (const auto *annotation = dynamic_cast<const RKDrawableObject *>(object))
        return mToolSet.value(annotation->toolId());
    if (const auto *effect = dynamic_cast<const RKEffect *>(object))
        return mEffectSet.value(effect->toolId());
    return nullptr;
}

void RKToolManager::bindObjectToProperties(RKBindable *object) const
{
    RKBindable *panel = panelOf(getToolForObject(object));
    if (!object || !panel)
        return;
    // Both directions are linked, object to panel and panel to object; unBindObjectFromProperties
    // has to undo both.
    object->bindObject(panel);
    panel->bindObject(object);
}

void RKToolManager::unBindObjectFromProperties(RKBindable *object) const
{
    RKBindable *panel = panelOf(getToolForObject(object));
    if (!object || !panel)
        return;
    object->unBindObject(panel);
    panel->unBindObject(object);
}

// Links a batch in one direction only: each annotation is bound to its panel, but the panel is not
// bound back as in bindObjectToProperties. Passing false undoes just that one link.
void RKToolManager::bind(bool flag, const QList<std::shared_ptr<RKDrawableObject>> &annotations) const
{
    for (const auto &annotation : annotations) {
        if (!annotation)
            continue;
        // Annotations live in the tool table, so the effect table is not consulted. One without a
        // panel is skipped and the rest are still handled.
        RKBindable *panel = panelOf(mToolSet.value(annotation->toolId()));
        if (!panel)
            continue;
        if (flag)
            annotation->bindObject(panel);
        else
            annotation->unBindObject(panel);
    }
}
