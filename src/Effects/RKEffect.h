#pragma once

#include "Global Declarations/RKBindable.h"
#include "Platform/Foundation/XmlAttributes.h"
#include "Platform/Imaging/CIImage.h"

#include <QMap>
#include <QPointF>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace platform {
class UndoManager;
}

// The contract of a document's whole-image effects and of the items groups hold: each takes an image
// under "InputImage" and answers it with the effect applied, knows the id of the tool that made it (by
// which the engine finds its panel), registers its undo steps on the undo manager it was given (its own
// document's effects manager, for its whole life) and tells its owner of every change, which also moves
// its revision on so that rendered pictures know when to render again.
class RKEffect : public RKBindable {
public:
    RKEffect() = default;
    ~RKEffect() override;

    virtual QString className() const { return QStringLiteral("RKEffect"); }
    QString toolId() const { return mToolId; }
    void setToolId(const QString &toolId) { mToolId = toolId; }

    // The input image unchanged.
    virtual platform::CIImage imageWithEffectOnInput(const QVariantMap &input) const;
    virtual bool hitTest(QPointF point) const
    {
        Q_UNUSED(point);
        return false;
    }
    // Groups: the image with each item alone applied, by item id; empty for other effects.
    virtual QMap<QString, platform::CIImage> imagesWithAllEffects(const platform::CIImage &image)
    {
        Q_UNUSED(image);
        return {};
    }

    // The values a stored document gives under the effect's "EffectsProperty" element, set straight into
    // the fields (no undo, no redraw: documents are read off the main thread). Nothing by default.
    virtual void loadProperties(const platform::XmlAttributes &attributes) { Q_UNUSED(attributes); }
    // An element inside that one (a stored path's parts), in document order, read the same way.
    virtual void loadElement(const QString &name, const platform::XmlAttributes &attributes)
    {
        Q_UNUSED(name);
        Q_UNUSED(attributes);
    }

    // Moves the effect's undo steps to the new manager's keeping (those on an earlier one are removed).
    virtual void setUndoManager(const std::shared_ptr<platform::UndoManager> &undoManager);
    std::shared_ptr<platform::UndoManager> undoManager() const { return mUndoManager.lock(); }
    void setChangeHandler(std::function<void()> handler) { mChangeHandler = std::move(handler); }
    // Grows with every change of the effect or of what it holds.
    quint64 revision() const { return mRevision; }

protected:
    // Registers action as the undo of a change about to be made, on the effect's manager.
    void registerUndo(std::function<void()> action);
    // After a change: a new revision, and the owner is told.
    void effectDidChange();

private:
    QString mToolId;
    std::weak_ptr<platform::UndoManager> mUndoManager;
    std::function<void()> mChangeHandler;
    quint64 mRevision = 0;
};
