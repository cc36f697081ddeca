#include "Effects/RKEdgeEffectCreator.h"

#include "Document/RKImageDocument.h"
#include "Effects/RKEdge.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKPropertiesHandler.h"

#include <cmath>

namespace {

std::shared_ptr<RKImageDocument> activeDocument(RKObjectCreatorDataSource *dataSource)
{
    auto *engine = dynamic_cast<RKEngine *>(dataSource);
    return engine ? engine->activeImageDocument() : nullptr;
}

} // namespace

RKEdgeEffectCreator::RKEdgeEffectCreator(RKObjectCreatorDataSource *dataSource) : RKEffectCreator(dataSource)
{
    // The tool gets its panel after it is made, so any sender is heard.
    mPropertyObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kEdgePropertyModification, nullptr, [this](const platform::Notification &) { propertyModified(); });
}

RKEdgeEffectCreator::~RKEdgeEffectCreator()
{
    platform::NotificationCenter::defaultCenter().removeObserver(mPropertyObserver);
}

std::optional<QRectF> RKEdgeEffectCreator::pictureExtent() const
{
    const auto document = activeDocument(dataSource());
    if (!document || document->flatImage().isNull())
        return std::nullopt;
    return document->flatImageExtent();
}

void RKEdgeEffectCreator::propertyModified()
{
    // Without the effects palette's picture there is nothing to measure against: the canvas stays.
    std::optional<QRectF> extent = pictureExtent();
    if (!extent || !propertiesHandler())
        return;
    QRectF rect = *extent;
    const QVariantMap style = propertiesHandler()->propertiesDict();
    const QVariantMap edge = style.value(style.value(kEdgeStateKey).toString()).toMap();
    if (edge.value(kShadowKey).toBool()) {
        const double h = edge.value(kShadowHorizontalOffsetKey).toFloat();
        const double v = edge.value(kShadowVerticalOffsetKey).toFloat();
        rect.setWidth(rect.width() + std::abs(h));
        rect.setHeight(rect.height() + std::abs(v));
        if (h < 0)
            rect.moveLeft(rect.left() - std::abs(h));
        if (v < 0)
            rect.moveTop(rect.top() - std::abs(v));
    }
    updateActiveCanvasRect(rect);
    auto &center = platform::NotificationCenter::defaultCenter();
    center.post(kCanvasResizedNotificationKey, this);
    center.post(kCanvasDidResizeNotificationKey, this);
}

void RKEdgeEffectCreator::setCanvasRect(const QRectF &rect)
{
    const auto document = activeDocument(dataSource());
    const auto canvas =
        document ? std::dynamic_pointer_cast<RKCanvasObject>(document->getCanvasObject()) : nullptr;
    if (!canvas)
        return;
    // One step, this creator's: the canvas's own moves record none.
    const auto canvasUndo = canvas->currentUndoManager();
    if (canvasUndo)
        canvasUndo->disableUndoRegistration();
    canvas->setCanvasRect(rect);
    if (canvasUndo)
        canvasUndo->enableUndoRegistration();
    if (dataSource())
        dataSource()->setNeedsDisplayInRect(rect.united(canvas->getCanvasRect()));
}

void RKEdgeEffectCreator::updateActiveCanvasRect(const QRectF &rect)
{
    const auto document = activeDocument(dataSource());
    const auto canvas =
        document ? std::dynamic_pointer_cast<RKCanvasObject>(document->getCanvasObject()) : nullptr;
    if (!canvas)
        return;
    const QRectF old = canvas->getCanvasRect();
    if (old == rect)
        return;
    if (const auto undo = dataSource()->getActiveUndoManager())
        undo->registerUndo(this, [this, old] { updateActiveCanvasRect(old); });
    setCanvasRect(rect);
}

void RKEdgeEffectCreator::resignEventHandler()
{
    RKEffectCreator::resignEventHandler();
    // The shadow has gone with the effect: so do the canvas's steps for it, and its room.
    if (const auto undo = dataSource() ? dataSource()->getActiveUndoManager() : nullptr)
        undo->removeAllActionsWithTarget(this);
    if (const std::optional<QRectF> extent = pictureExtent())
        setCanvasRect(*extent);
}

void ravikRegisterRKEdgeEffectCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKEdgeEffectCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKEdgeEffectCreator>());
}
