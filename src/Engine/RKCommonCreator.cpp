/*
 * Hosts a highlight layer engine for a tool and passes events, drawing and queries on to it.
 * beginCreator builds that engine, configures it and then calls the startExecution hook;
 * stopExecution clears the session's work but keeps the engine, and resignEventHandler ends and
 * releases it. Between a resign and the next begin there is no layer engine, so forwarding does
 * nothing and the queries it answers give null or empty values. It shares the data source's undo
 * manager, so its actions are removed by target, not by emptying the stack.
 */
#include "Engine/RKCommonCreator.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKBaseCreator.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKBaseSelectionHandler.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKHighlightLayerEngine.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QWidget>

RKCommonCreator::RKCommonCreator(RKObjectCreatorDataSource *dataSource) : RKBaseEventHandler(dataSource)
{
}

RKCommonCreator::~RKCommonCreator()
{
    // The observer's callback captures this, so it must not outlive the tool.
    if (mDocumentObserver)
        platform::NotificationCenter::defaultCenter().removeObserver(*mDocumentObserver);
    if (mLayerEngine)
        mLayerEngine->endSession();
}

RKEngine *RKCommonCreator::engine() const
{
    // Gives null when the data source is absent or is not an RKEngine; callers then do nothing.
    return dynamic_cast<RKEngine *>(dataSource());
}

RKLayerEngine::ToolTable
RKCommonCreator::toolTableWith(const QString &toolId,
                               const std::shared_ptr<RKBaseEventHandler> &creator) const
{
    // The creator must not be null. It shares this tool's panel, so a change made there reaches
    // both.
    creator->setPropertiesHandler(propertiesHandler());
    return {{toolId, std::make_shared<RKTool>(toolId, creator, nullptr)}};
}

void RKCommonCreator::beginEventHandler()
{
    // Checked before the panel is touched; beginCreator checks again because it can be called
    // directly.
    if (!engine() || !engine()->getActiveDocument())
        return;
    if (propertiesHandler())
        propertiesHandler()->setProperties();
    beginCreator();
}

void RKCommonCreator::beginCreator()
{
    if (!engine() || !engine()->getActiveDocument())
        return;
    // A second begin without a resign keeps the existing observer, so one notification is not
    // handled twice.
    if (!mDocumentObserver)
        mDocumentObserver = platform::NotificationCenter::defaultCenter().addObserver(
            kSetActiveDocumentNotification, nullptr,
            [this](const platform::Notification &notification) { documentSelectionChanged(notification); });
    // The engine must exist before configureLayerEngine, which dereferences it, and must be
    // configured before startExecution, where a derived tool begins its work.
    mLayerEngine = std::make_shared<RKHighlightLayerEngine>();
    configureLayerEngine();
    startExecution();
    // The controller can be null here: a resign during startExecution clears it.
    if (mCursorController) {
        mCursorController->setCurrentCursor(cursor());
        mCursorController->updateCursor();
    }
}

void RKCommonCreator::configureLayerEngine()
{
    // The data source is used unchecked; beginCreator has already shown it to be non-null through
    // engine().
    mLayerEngine->setView(dataSource()->getView());
    // This tool is the controller's owner, so cursor lookups come back to getSelectedObjects,
    // getAnnotations and cursor here. Configuration 1 selects the lookup that falls back to the
    // tool's own cursor.
    mCursorController = std::make_shared<RKCursorController>(this);
    mCursorController->setCursorConfiguration(1);
    mLayerEngine->setCursorController(mCursorController);
    mLayerEngine->setUndoManager(dataSource()->getActiveUndoManager());
    mLayerEngine->setHighlightConfiguration(getHighlightConfiguration());
    mLayerEngine->setLayerConfiguration(getLayerConfiguration());
    mLayerEngine->setShouldDrawMarchingAntsForSelection(shouldDrawMarchingAnts());
    // getActionHandlers hands mLayerEngine to the selection handler it creates, so it cannot run
    // before the engine is built.
    mLayerEngine->setEventHandlers(getActionHandlers());
    mLayerEngine->setTools(getTools());
    mLayerEngine->setHighlightStyleTools(getHighlightTools());
    mLayerEngine->setDelegate(this);
}

RKLayerEngine::HandlerTable RKCommonCreator::getActionHandlers()
{
    auto selection = std::dynamic_pointer_cast<RKBaseSelectionHandler>(
        RKEngineClassRegistry::createEntry(QStringLiteral("RKBaseSelectionHandler"), mLayerEngine.get()));
    // A registry entry that is missing or of another type leaves the layer engine without a
    // selection action.
    if (!selection)
        return {};
    selection->loadSelectionEventHandlers({{kResizeActionId, QStringLiteral("RKResizer")},
                                           {kRotateActionId, QStringLiteral("RKRotator")},
                                           {kDraggerActionId, QStringLiteral("RKDragger")}});
    selection->setIsMultipleAreaSelectable(true);
    return {{kSelectionActionId, selection}};
}

void RKCommonCreator::forgetLayerEngineUndo()
{
    const auto undo = mLayerEngine ? mLayerEngine->getActiveUndoManager() : nullptr;
    if (undo)
        undo->removeAllActionsWithTarget(mLayerEngine.get());
}

// Keeps the layer engine, cursor controller and observer, so startExecution can follow at once, as
// it does on Escape.
void RKCommonCreator::stopExecution()
{
    // The fill picture belongs to this session's areas only.
    if (RKPropertiesHandler *panel = propertiesHandler())
        panel->removePropertyForKey(kFillImageKey);
    if (mCursorController) {
        mCursorController->setCurrentCursor(cursor());
        mCursorController->updateCursor();
    }
    // The layer engine asks for what it drew to be redrawn.
    if (mLayerEngine) {
        // Undo actions are dropped after cleanup, so one that cleanup itself registers would go
        // too.
        mLayerEngine->cleanup();
        forgetLayerEngineUndo();
    }
}

void RKCommonCreator::resignEventHandler()
{
    if (RKPropertiesHandler *panel = propertiesHandler())
        panel->removePropertyForKey(kFillImageKey);
    // Done before the early return, so the observer goes even without a layer engine. The reset
    // lets the next beginCreator register again.
    if (mDocumentObserver) {
        platform::NotificationCenter::defaultCenter().removeObserver(*mDocumentObserver);
        mDocumentObserver.reset();
    }
    if (!mLayerEngine)
        return;
    // The engine's undo manager outlives the layer engine: only what the layer engine put there goes.
    const auto undo = mLayerEngine->getActiveUndoManager();
    // The address serves as the target to match in the undo manager. The layer engine is released
    // after the removal, so the address still belongs to it while actions are matched.
    const RKHighlightLayerEngine *ended = mLayerEngine.get();
    mLayerEngine->endSession();
    if (undo)
        undo->removeAllActionsWithTarget(ended);
    mLayerEngine.reset();
    mCursorController.reset();
}

// Events.

void RKCommonCreator::mouseDown(const RKEvent &event)
{
    if (mLayerEngine)
        mLayerEngine->mouseDown(event);
}

void RKCommonCreator::mouseMoved(const RKEvent &event)
{
    if (mLayerEngine)
        mLayerEngine->mouseMoved(event);
}

void RKCommonCreator::mouseDragged(const RKEvent &event)
{
    if (mLayerEngine)
        mLayerEngine->mouseDragged(event);
}

void RKCommonCreator::mouseEntered(const RKEvent &event)
{
    if (mLayerEngine)
        mLayerEngine->mouseEntered(event);
}

void RKCommonCreator::mouseExited(const RKEvent &event)
{
    if (mLayerEngine)
        mLayerEngine->mouseExited(event);
}

void RKCommonCreator::keyUp(const RKEvent &event)
{
    if (mLayerEngine)
        mLayerEngine->keyUp(event);
}

void RKCommonCreator::mouseUp(const RKEvent &event)
{
    if (!mLayerEngine)
        return;
    mLayerEngine->mouseUp(event);
    // The top handler is read after the release was forwarded. A creator with no pending object
    // has nothing left to draw, so control goes to selection; one that still holds an object stays
    // on top.
    const auto top = mLayerEngine->getActiveEventHandler();
    if (top && dynamic_cast<RKCreatorProtocol *>(top.get()) && !top->pendingObject())
        mLayerEngine->executeActionWithInfo({{kActionID, kSelectionActionId}});
}

void RKCommonCreator::keyDown(const RKEvent &event)
{
    if (!mLayerEngine)
        return;
    // With an area in progress the key is just forwarded. Otherwise the session is stopped and
    // started afresh first, and the layer engine then still receives the Escape.
    if (event.keyCode() == kEscapeKeyCode) {
        const auto top = mLayerEngine->getActiveEventHandler();
        const bool drawing = top && dynamic_cast<RKCreatorProtocol *>(top.get()) && top->pendingObject();
        // An Escape while an area is being drawn only cancels that drawing.
        if (!drawing) {
            stopExecution();
            startExecution();
        }
    }
    // Tested again because the restart calls a virtual hook, and a resign inside it would release
    // the layer engine.
    if (mLayerEngine)
        mLayerEngine->keyDown(event);
}

// Drawing.

void RKCommonCreator::drawPendingObject(platform::GraphicsContext &context)
{
    const auto document = engine() ? engine()->activeImageDocument() : nullptr;
    if (!mLayerEngine || !document)
        return;
    // The saved state confines the canvas clip to this call; without the restore, later drawing
    // would be clipped too.
    context.saveGraphicsState();
    context.clipToRect(document->getCanvasRect());
    mLayerEngine->drawPendingObject(context);
    // Comes after the pending object, so the layer's drawing lies over it.
    mLayerEngine->drawInRect(QRectF(), context);
    context.restoreGraphicsState();
}

void RKCommonCreator::drawSelectedState(platform::GraphicsContext &context)
{
    const auto document = engine() ? engine()->activeImageDocument() : nullptr;
    if (!mLayerEngine || !document)
        return;
    // The same canvas clip applies here, so parts of the selection marks beyond the canvas are cut
    // off.
    context.saveGraphicsState();
    context.clipToRect(document->getCanvasRect());
    mLayerEngine->drawSelectedState(context);
    context.restoreGraphicsState();
}

std::shared_ptr<RKDrawableObject> RKCommonCreator::pendingObject() const
{
    return mLayerEngine ? mLayerEngine->pendingObject() : nullptr;
}

// Answers.

std::shared_ptr<RKUndoManager> RKCommonCreator::getActiveUndoManager() const
{
    return mLayerEngine ? mLayerEngine->getActiveUndoManager() : nullptr;
}

RKCursorController *RKCommonCreator::cursorManager() const
{
    // Answers with the layer engine's controller, so outside a session there is none and
    // getToolCursor does nothing.
    return mLayerEngine ? mLayerEngine->cursorManager() : nullptr;
}

RKAnnotationList RKCommonCreator::getSelectedObjects() const
{
    return mLayerEngine ? mLayerEngine->selectedObjects() : RKAnnotationList();
}

RKAnnotationList RKCommonCreator::getAnnotations() const
{
    return mLayerEngine ? mLayerEngine->objectContainer() : RKAnnotationList();
}

RKEventManager *RKCommonCreator::getEventManager() const
{
    return mLayerEngine ? mLayerEngine->getEventManager() : nullptr;
}

QWidget *RKCommonCreator::getView() const
{
    return dataSource() ? dataSource()->getView() : nullptr;
}

double RKCommonCreator::zoomFactor() const
{
    return dataSource() ? dataSource()->zoomFactor() : 1.0;
}

std::optional<QCursor> RKCommonCreator::cursor() const
{
    // Without a panel, or with no shape type set, the cursor is that of type 0.
    const int32_t shapeType =
        propertiesHandler() ? int32_t(propertiesHandler()->propertiesDict().value(kShapeTypeKey).toInt()) : 0;
    return RKBaseCreator::toolCursorNamed(RKBaseCreator::areaCursorImageNameForShapeType(shapeType));
}

void RKCommonCreator::getToolCursor()
{
    // Chooses the cursor without showing it; RKCursorController::setToolCursor calls updateCursor
    // afterwards.
    if (RKCursorController *cursors = cursorManager())
        cursors->setCurrentCursor(cursor());
}

QRectF RKCommonCreator::activeCursorRectangle() const
{
    QWidget *view = getView();
    // One box around the visible region: visible strips at x 0 to 100 and 200 to 300 give a box
    // from 0 to 300, gap included.
    return view ? QRectF(view->visibleRegion().boundingRect()) : QRectF();
}

bool RKCommonCreator::flattenImage()
{
    if (!engine())
        return false;
    engine()->flattenDocument(engine()->getActiveDocument());
    // True means the request was passed to the engine; it does not report how the flattening went.
    return true;
}
