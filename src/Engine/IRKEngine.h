#pragma once

#include "Engine/RKAnnotationsContainer.h"

#include <QMap>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class QWidget;
class RKBaseLayer;
class RKCursorController;
class RKDocument;
class RKTool;

using RKToolTable = QMap<QString, std::shared_ptr<RKTool>>;

// The engine's face to the selection handler: the selection, the annotations and their order, the tools
// and actions, the view and cursors of the engine it serves.
class IRKEngine {
public:
    virtual ~IRKEngine() = default;

    virtual const RKToolTable &getTools() const = 0;
    // The image effects by id; taking every effect of one id off the active document.
    virtual const RKToolTable &getEffects() const
    {
        static const RKToolTable none;
        return none;
    }
    virtual void removeEffectWithId(const QString &) {}
    virtual std::shared_ptr<RKDocument> getActiveDocument() const = 0;
    virtual void setActiveDocument(const std::shared_ptr<RKDocument> &document) = 0;

    virtual RKAnnotationList selectedObjects() const = 0;
    virtual void setSelection(const std::shared_ptr<RKDrawableObject> &annotation) = 0;
    virtual void addToSelection(const std::shared_ptr<RKDrawableObject> &annotation) = 0;
    virtual void removeSelection(const std::shared_ptr<RKDrawableObject> &annotation) = 0;
    virtual void deSelectAnnotations(const RKAnnotationList &annotations) = 0;
    virtual bool isSelectedAnnotationAtTop() const = 0;
    virtual bool isSelectedAnnotationAtBottom() const = 0;

    virtual void addObject(const std::shared_ptr<RKDrawableObject> &object) = 0;
    virtual void frontAnnotations(const RKAnnotationList &annotations) = 0;
    virtual void backAnnotations(const RKAnnotationList &annotations) = 0;
    virtual void wipeAnnotations() = 0;
    virtual void deleteSelectedObject() {}

    virtual void executeAction(const std::optional<QString> &actionId, const QVariantMap &info = {}) = 0;
    virtual void updateAction(const std::optional<QString> &, const QVariantMap &) {}
    // Announces the selection again, so that its panel is shown anew.
    virtual void lastMinuteMethod() {}

    virtual QWidget *getView() const = 0;
    virtual void setUpdate() = 0;
    virtual std::shared_ptr<RKBaseLayer> layerForKey(const QString &key) = 0;
    virtual RKCursorController *cursorManager() const = 0;
};
