#pragma once

#include <QMap>
#include <QString>
#include <memory>

class RKActionManager;
class RKBindable;
class RKDrawableObject;
class RKObjectCreatorDataSource;
class RKTool;

using RKToolTable = QMap<QString, std::shared_ptr<RKTool>>;

// The palette's tools and effects by id, built once from the tool list, and the binding of annotations
// and effects to the panels of their tools.
class RKToolManager {
public:
    // Reads the tool list at the path; each tool's handler is also entered in the action manager.
    RKToolManager(const QString &toolListPath, RKActionManager *actionManager,
                  RKObjectCreatorDataSource *dataSource);

    const RKToolTable &toolActions() const { return mToolSet; }
    const RKToolTable &effectActions() const { return mEffectSet; }

    // Annotations are looked up among the tools, anything else among the effects, by tool id.
    std::shared_ptr<RKTool> getToolForObject(const RKBindable *object) const;
    // Two-way binding between the object and its tool's panel.
    void bindObjectToProperties(RKBindable *object) const;
    void unBindObjectFromProperties(RKBindable *object) const;
    // One-way: each annotation with a tool follows (or stops following) its tool's panel.
    void bind(bool flag, const QList<std::shared_ptr<RKDrawableObject>> &annotations) const;

private:
    void buildTools(const QString &toolListPath, RKActionManager *actionManager,
                    RKObjectCreatorDataSource *dataSource);

    RKToolTable mToolSet;
    RKToolTable mEffectSet;
};
