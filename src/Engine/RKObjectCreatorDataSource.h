#pragma once

#include "Engine/RKEffectsContainer.h"

#include "Engine/RKAnnotationsContainer.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <optional>

class QWidget;
class RKBaseLayer;
class RKEffect;
class RKCursorController;
class RKEvent;
class RKEventManager;
class RKUndoManager;

// Posted with the data source's constraints: the rectangle (width and height only) an annotation must
// stay inside.
inline const QString kAnnotationBoundaryConstraint = QStringLiteral("AnnotationBoundaryConstraint");

// What handlers, creators and actions reach through their data source: the editor's engine, or a layer
// engine with a view of its own. Answers are neutral where a data source has nothing to give.
class RKObjectCreatorDataSource {
public:
    virtual ~RKObjectCreatorDataSource() = default;

    virtual QString className() const = 0;
    virtual QWidget *getView() const { return nullptr; }
    // An event's window location in the data source's view coordinates.
    virtual QPointF convertPointFromWindow(QPointF point) const { return point; }
    virtual void setNeedsDisplayInRect(const QRectF &) {}
    virtual std::shared_ptr<RKUndoManager> getActiveUndoManager() const { return nullptr; }
    virtual RKCursorController *cursorManager() const { return nullptr; }
    virtual RKEventManager *getEventManager() const { return nullptr; }
    virtual std::shared_ptr<RKBaseLayer> layerForKey(const QString &) { return nullptr; }
    virtual double zoomFactor() const { return 1.0; }

    virtual RKAnnotationList getAnnotations() const { return {}; }
    virtual RKAnnotationList getSelectedObjects() const { return {}; }
    virtual void addObject(const std::shared_ptr<RKDrawableObject> &) {}
    virtual void addObject(const std::shared_ptr<RKDrawableObject> &object, const QVariantMap &)
    {
        addObject(object);
    }
    virtual void removeObject(const std::shared_ptr<RKDrawableObject> &) {}
    // The active document's effects: their list, adding one (bound to its panel, its undo steps on the
    // document's effects manager; false without an image document) and removing those of a tool.
    virtual RKEffectList activeEffects() const { return {}; }
    virtual bool addEffect(const std::shared_ptr<RKEffect> &) { return false; }
    virtual void removeEffectWithId(const QString &) {}
    // The active document's canvas rectangle; empty without one.
    virtual QRectF activeCanvasRect() const { return {}; }

    // Limits on where annotations may go; "AnnotationBoundaryConstraint" holds a rectangle when there is
    // a boundary.
    virtual QVariantMap annotationConstraints() const { return {}; }
    // What the layer engines' selection handler and mouse followers ask of their data source.
    // The objects the handlers work on, back to front.
    virtual RKAnnotationList objectContainer() const { return getAnnotations(); }
    virtual void setSelection(const std::shared_ptr<RKDrawableObject> &) {}
    virtual void addToSelection(const std::shared_ptr<RKDrawableObject> &) {}
    virtual void deleteSelectedObject() {}
    // Whether the data source keeps a selection the base selection handler may clear.
    virtual bool isBaseSelectionDataSource() const { return false; }
    // None when the data source leaves every drag to start.
    virtual std::optional<bool> acceptDragInitiation(const RKEvent &) const { return std::nullopt; }
    // Told after a press whether the selection handler took it (false) or let it through (true).
    virtual void eventHandled(bool, const RKEvent &) {}
    // The object being created, if any.
    virtual std::shared_ptr<RKDrawableObject> pendingObject() const { return nullptr; }
    // 0 for 16:9, 1 for 4:3, anything else for no fixed ratio.
    virtual int32_t apectRatio() const { return -1; }

    // Whether a move hides the selection's knobs while it lasts, and the end of a move.
    virtual bool isSelectionChangeNeeded() const { return false; }
    virtual void dragEnded() {}
    // The rubber band the data source draws, in its view coordinates.
    virtual QRectF rubberbandRect() const { return {}; }
    virtual void setRubberbandSelectionRect(const QRectF &) {}
    virtual void updateViewDuringRubberbandSelection(QPointF) {}
    // Whether the handlers draw smart guides for this data source.
    virtual bool guideLinesNeeded() const { return false; }
    // Whether an Option-drag moves copies of the selection (documents do; capture overlays do not).
    virtual bool copiesSelectionOnOptionDrag() const { return false; }
    // Whether the view's y grows downwards, so that the arrow keys move the other way (a web page).
    virtual bool hasFlippedArrowKeys() const { return false; }
};
