#include "Engine/RKEngine.h"
#include "Engine/RKCreatorProtocol.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKDocumentLibraryServices.h"
#include "Document/RKImageDocument.h"
#include "Effects/RKEffect.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKActionManager.h"
#include "Engine/RKEditorViewProtocol.h"
#include "Engine/RKEffectsContainer.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventHandler.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKToolManager.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Platform/Foundation/Bundle.h"
#include "UI/Editor/RKZoomNotifications.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <mutex>

Q_LOGGING_CATEGORY(lcEngine, "ravik.engine")

namespace {

std::atomic<RKEngine *> gEngine{nullptr};
std::mutex gEngineLock;
QString gToolListPath;

platform::NotificationCenter &center()
{
    return platform::NotificationCenter::defaultCenter();
}

RKDocumentLibraryServices *library()
{
    return RKDocumentLibraryServices::shared();
}

const RKToolTable &emptyTable()
{
    static const RKToolTable table;
    return table;
}

} // namespace

// Single instance.

RKEngine *RKEngine::sharedEngine()
{
    if (RKEngine *engine = gEngine.load(std::memory_order_acquire))
        return engine;
    std::lock_guard guard(gEngineLock);
    if (RKEngine *engine = gEngine.load(std::memory_order_acquire))
        return engine;
    auto *engine = new RKEngine();
    // Reachable before it starts: the tools and actions its start makes ask for it, and get this one.
    gEngine.store(engine, std::memory_order_release);
    engine->initialize();
    return engine;
}

void RKEngine::setToolListPath(const QString &path)
{
    gToolListPath = path;
}

QString RKEngine::toolListPath()
{
    if (!gToolListPath.isEmpty())
        return gToolListPath;
    return platform::Bundle::mainBundle().resourcePath() + QLatin1Char('/') + kToolListResourceName;
}

RKEngine::RKEngine() = default;

RKEngine::~RKEngine()
{
    center().removeObserver(this);
}

void RKEngine::initialize()
{
    mEventManager = RKEventManager::sharedEventManager();
    const QString path = toolListPath();
    // The action manager first: the tool manager enters every tool's handler in it.
    mActionManager = std::make_unique<RKActionManager>(path, this, mEventManager);
    mToolManager = std::make_unique<RKToolManager>(path, mActionManager.get(), this);
    center().addObserver(
        kSetActiveDocumentNotification, nullptr,
        [this](const platform::Notification &notification) { documentLoaded(notification); }, this);
    center().addObserver(
        kZoomValuesDidChange, nullptr,
        [this](const platform::Notification &notification) { zoomDidChange(notification); }, this);
    mZoomFactor = 1.0;
    mCursorManager = std::make_unique<RKCursorController>(this);
    mIsDocumentPinned = false;
    // Rendered pictures of a document take in what the current tool draws when it says that belongs there.
    RKImageDocument::setToolAppearance([](platform::GraphicsContext &context) {
        const auto handler = RKEventManager::sharedEventManager()->currentEventHandler();
        const auto *creator = dynamic_cast<const RKCreatorProtocol *>(handler.get());
        if (creator && creator->isAppearanceFinalProduct())
            handler->drawPendingObject(context);
    });
}

// Events.

std::shared_ptr<RKEventHandler> RKEngine::currentHandler() const
{
    return mEventManager ? mEventManager->currentEventHandler() : nullptr;
}

std::shared_ptr<RKEventHandler> RKEngine::getActiveEventHandler() const
{
    return currentHandler();
}

#define RK_FORWARD_EVENT(operation)                                                                          \
    void RKEngine::operation(const RKEvent &event)                                                           \
    {                                                                                                        \
        if (const auto handler = currentHandler())                                                           \
            handler->operation(event);                                                                       \
    }

RK_FORWARD_EVENT(mouseDown)
RK_FORWARD_EVENT(mouseDragged)
RK_FORWARD_EVENT(mouseUp)
RK_FORWARD_EVENT(mouseMoved)
RK_FORWARD_EVENT(mouseEntered)
RK_FORWARD_EVENT(mouseExited)
RK_FORWARD_EVENT(keyDown)
RK_FORWARD_EVENT(keyUp)
RK_FORWARD_EVENT(flagsChanged)

#undef RK_FORWARD_EVENT

bool RKEngine::handleEvent(const RKEvent &event)
{
    using Type = RKEvent::Type;
    switch (event.type()) {
    case Type::LeftMouseDown:
        mouseDown(event);
        break;
    case Type::LeftMouseDragged:
        mouseDragged(event);
        break;
    case Type::LeftMouseUp:
        mouseUp(event);
        break;
    case Type::MouseMoved:
        mouseMoved(event);
        break;
    case Type::MouseEntered:
        mouseEntered(event);
        break;
    case Type::MouseExited:
        mouseExited(event);
        break;
    case Type::KeyDown:
        keyDown(event);
        break;
    case Type::KeyUp:
        keyUp(event);
        break;
    case Type::FlagsChanged:
        flagsChanged(event);
        break;
    case Type::RightMouseDown:
    case Type::RightMouseUp:
    case Type::RightMouseDragged:
    case Type::OtherMouseDown:
    case Type::OtherMouseUp:
    case Type::OtherMouseDragged:
    case Type::ScrollWheel:
        break;
    }
    return true;
}

bool RKEngine::handleQtEvent(const QEvent *event, const QTransform &widgetToDocument)
{
    const std::optional<RKEvent> converted = RKEvent::fromQtEvent(event, widgetToDocument);
    return converted && handleEvent(*converted);
}

// Tables.

std::shared_ptr<IAction> RKEngine::getActionHandlerWithId(const QString &actionId) const
{
    return mActionManager ? mActionManager->getActionHandlerWithId(actionId) : nullptr;
}

const RKToolTable &RKEngine::getTools() const
{
    return mToolManager ? mToolManager->toolActions() : emptyTable();
}

const RKToolTable &RKEngine::getEffects() const
{
    return mToolManager ? mToolManager->effectActions() : emptyTable();
}

void RKEngine::executeAction(const std::optional<QString> &actionId, const QVariantMap &info)
{
    if (mActionManager)
        mActionManager->executeAction(actionId, info);
}

void RKEngine::updateAction(const std::optional<QString> &actionId, const QVariantMap &info)
{
    if (mActionManager)
        mActionManager->updateAction(actionId, info);
}

// The view.

void RKEngine::setView(QWidget *view)
{
    if (mEditorView == view)
        return;
    mEditorView = view;
}

std::shared_ptr<RKBaseLayer> RKEngine::layerForKey(const QString &key)
{
    // New objects draw on the active document's layers, which tell the document what changed.
    const auto document = activeImageDocument();
    return document ? document->getLayer(key) : nullptr;
}

void RKEngine::setNeedsDisplayInRect(const QRectF &rect)
{
    if (auto *view = dynamic_cast<RKEditorViewProtocol *>(mEditorView.data()))
        view->setNeedsDisplayInDocumentRect(rect);
    else if (mEditorView)
        mEditorView->update();
}

void RKEngine::setUpdate()
{
    setNeedsDisplayInRect(QRectF());
}

QWidget *RKEngine::getTextBoxWithRect(const QRectF &rect)
{
    auto *view = dynamic_cast<RKEditorViewProtocol *>(mEditorView.data());
    return view ? view->getTextBoxWithRect(rect) : nullptr;
}

void RKEngine::finishEditing()
{
    if (auto *view = dynamic_cast<RKEditorViewProtocol *>(mEditorView.data()))
        view->finishEditing();
}

void RKEngine::setRubberbandSelectionRect(const QRectF &rect)
{
    mRubberbandRect = rect;
    if (auto *view = dynamic_cast<RKEditorViewProtocol *>(mEditorView.data()))
        view->setRubberbandSelectionRect(rect);
}

QRectF RKEngine::rubberbandRect() const
{
    return mRubberbandRect;
}

void RKEngine::updateViewDuringRubberbandSelection(QPointF point)
{
    if (auto *view = dynamic_cast<RKEditorViewProtocol *>(mEditorView.data()))
        view->updateViewDuringRubberbandSelection(point);
}

void RKEngine::drawRect(const QRectF &rect, platform::GraphicsContext &context)
{
    const auto document = activeImageDocument();
    if (!document)
        return;
    document->drawRect(rect, context, true);
    if (const auto handler = currentHandler()) {
        handler->drawPendingObject(context);
        handler->drawSelectedState(context);
    }
}

// Undo and cursors.

std::shared_ptr<RKUndoManager> RKEngine::getActiveUndoManager() const
{
    if (const auto handler = currentHandler(); handler && handler->isCustomUndoManagerSupported())
        return handler->getActiveUndoManager();
    const auto document = activeImageDocument();
    if (!document)
        return nullptr;
    // The effects palette keeps a history of its own.
    return document->selectedAction() == 2 ? document->effectsUndoManager() : document->undoManager();
}

RKCursorController *RKEngine::cursorManager() const
{
    if (const auto handler = currentHandler(); handler && handler->isCustomCursorControllerSupported())
        return handler->cursorManager();
    return mCursorManager.get();
}

void RKEngine::getToolCursor()
{
    if (!mActiveDocument) {
        mCursorManager->setActiveToolCursor(QCursor(Qt::ArrowCursor));
        return;
    }
    const auto handler = currentHandler();
    mCursorManager->setActiveToolCursor(handler ? handler->cursor() : std::nullopt);
    mCursorManager->setActiveCursorRectangle(handler ? handler->activeCursorRectangle() : QRectF());
}

std::optional<QCursor> RKEngine::cursor() const
{
    const auto handler = currentHandler();
    return handler ? handler->cursor() : std::nullopt;
}

std::shared_ptr<RKDrawableObject> RKEngine::pendingObject() const
{
    const auto handler = currentHandler();
    return handler ? handler->pendingObject() : nullptr;
}

bool RKEngine::isInSelectionMode() const
{
    const auto handler = currentHandler();
    return handler && handler->className() == QLatin1String("RKSelectionHandler");
}

// Documents and their containers.

std::shared_ptr<RKImageDocument> RKEngine::activeImageDocument() const
{
    return std::dynamic_pointer_cast<RKImageDocument>(mActiveDocument);
}

std::shared_ptr<RKAnnotationsContainer> RKEngine::container() const
{
    const auto document = activeImageDocument();
    return document ? document->annotationContainer() : nullptr;
}

void RKEngine::withUndoRegistrationOff(const std::function<void()> &work)
{
    const auto undo = getActiveUndoManager();
    if (undo)
        undo->disableUndo();
    work();
    if (undo)
        undo->enableUndo();
}

void RKEngine::cleanUpCurrentHandler()
{
    if (const auto handler = currentHandler())
        handler->cleanUpDanglingObject();
}

void RKEngine::setActiveDocument(const std::shared_ptr<RKDocument> &document)
{
    if (document == mActiveDocument || mIsDocumentPinned)
        return;
    center().post(kActiveDocumentChangedNotification, document.get());
    cleanUpCurrentHandler();
    const std::shared_ptr<RKDocument> outgoing = mActiveDocument;
    removeAllEffects(outgoing);
    withUndoRegistrationOff([this] {
        if (!selectedObjects().isEmpty())
            setSelection(nullptr);
    });
    if (outgoing && library())
        library()->saveDocumentInSecondaryThread(outgoing);
    if (outgoing)
        outgoing->setDisplayRelay({});
    mActiveDocument = document;
    if (!document)
        return;
    // The one road of repaints: an object tells its document, the document the engine, the engine the
    // view, which maps the document rectangle through its own zoom and offset. Changes made while a
    // worker loads the document are not passed on: the view repaints whole when the load ends.
    document->setDisplayRelay([this](const QRectF &rect) {
        if (QCoreApplication::instance() &&
            QThread::currentThread() == QCoreApplication::instance()->thread())
            setNeedsDisplayInRect(rect);
    });
    if (library())
        library()->loadDocument(document);
    else if (document->isLoaded())
        // Without a library nothing loads; a document already in memory is ready at once.
        center().post(kSetActiveDocumentNotification, document.get());
}

void RKEngine::documentLoaded(const platform::Notification &notification)
{
    if (!mActiveDocument || notification.object != mActiveDocument.get())
        return;
    if (const auto document = activeImageDocument(); document && document->effectContainer()) {
        for (const auto &effect : document->effectContainer()->objectEnumerator()) {
            adoptEffect(document, effect);
            bindObject(effect.get());
        }
    }
    center().post(kDocumentLoadPostprocessCompleted, this, notification.userInfo);
}

void RKEngine::zoomDidChange(const platform::Notification &notification)
{
    const float percent = notification.userInfo.value(kZoomFactorKey).toFloat();
    mZoomFactor = percent / 100.0;
    if (mActiveDocument)
        mActiveDocument->setZoomRatioInPercentage(percent);
}

bool RKEngine::shouldAcceptDrop() const
{
    if (!mActiveDocument || mActiveDocument->selectedAction() == 2)
        return false;
    return mActiveDocument->documentMediaType() == kDocumentMediaTypeImage && mActiveDocument->isLoaded();
}

std::shared_ptr<RKImageObject> RKEngine::activeDocumentBaseImage() const
{
    const auto document = activeImageDocument();
    return document ? document->getbaseImage() : nullptr;
}

QRectF RKEngine::getCanvasBounds() const
{
    return mActiveDocument ? mActiveDocument->getCanvasRect() : QRectF();
}

// Selection.

RKAnnotationList RKEngine::selectedObjects() const
{
    const auto annotations = container();
    return annotations ? annotations->selectedObjects() : RKAnnotationList();
}

void RKEngine::withoutRecordingBindings(RKBindable *object, const std::function<void()> &work)
{
    // A new binding copies the panel's values into the object through its setters; that is no edit of
    // the user's and must not become an undo step.
    const auto *annotation = dynamic_cast<const RKDrawableObject *>(object);
    const std::shared_ptr<platform::UndoManager> undo =
        annotation ? annotation->currentUndoManager()
                   : std::static_pointer_cast<platform::UndoManager>(getActiveUndoManager());
    if (undo)
        undo->disableUndoRegistration();
    work();
    if (undo)
        undo->enableUndoRegistration();
}

void RKEngine::bindObject(RKBindable *object)
{
    if (object && mToolManager)
        withoutRecordingBindings(object, [&] { mToolManager->bindObjectToProperties(object); });
}

void RKEngine::unbindObject(RKBindable *object)
{
    if (object && mToolManager)
        withoutRecordingBindings(object, [&] { mToolManager->unBindObjectFromProperties(object); });
}

void RKEngine::postSelectionChangedWithoutInfo()
{
    center().post(kAnnotationSelectionChanged, this);
}

void RKEngine::postSelectionChanged(const RKAnnotationList &objects)
{
    QStringList toolIds;
    for (const auto &object : objects) {
        if (!object->toolId().isEmpty())
            toolIds.append(object->toolId());
    }
    center().post(kAnnotationSelectionChanged, this,
                  {{kToolId, toolIds}, {kSelectedObjCnt, int(objects.size())}});
}

void RKEngine::setSelection(const std::shared_ptr<RKDrawableObject> &annotation)
{
    const auto annotations = container();
    if (!annotations)
        return;
    if (annotations->selectedObjects().isEmpty() && !annotation)
        return;
    for (const auto &selected : annotations->selectedAnnotionEnumerator())
        unbindObject(selected.get());
    annotations->setSelectedObject(annotation);
    if (annotation && !annotation->toolId().isEmpty()) {
        bindObject(annotation.get());
        center().post(kAnnotationSelectionChanged, this,
                      {{kToolId, QStringList{annotation->toolId()}},
                       {kSelectedObjCnt, int(annotations->selectedObjects().size())}});
    } else {
        postSelectionChangedWithoutInfo();
    }
}

void RKEngine::addToSelection(const std::shared_ptr<RKDrawableObject> &annotation)
{
    const auto annotations = container();
    if (!annotation || !annotations)
        return;
    if (annotations->selectedObjects().isEmpty()) {
        setSelection(annotation);
        return;
    }
    // A multi-selection is bound to no panel.
    unbindObject(annotations->selectedObjects().first().get());
    annotations->addToSelection(annotation);
    postSelectionChanged(annotations->selectedObjects());
}

void RKEngine::removeSelection(const std::shared_ptr<RKDrawableObject> &annotation)
{
    const auto annotations = container();
    if (!annotation || !annotations || !annotations->selectedObjects().contains(annotation))
        return;
    unbindObject(annotation.get());
    annotations->removeSelection(annotation);
    postSelectionChanged(annotations->selectedObjects());
}

void RKEngine::removeAllSelections()
{
    const RKAnnotationList selection = selectedObjects();
    for (auto it = selection.crbegin(); it != selection.crend(); ++it) {
        (*it)->setSelectionState(false);
        removeSelection(*it);
    }
}

void RKEngine::deSelectAnnotations(const RKAnnotationList &objects)
{
    const auto annotations = container();
    if (!annotations)
        return;
    for (const auto &object : objects)
        unbindObject(object.get());
    annotations->removeSelectionOfAnnotations(objects);
    const RKAnnotationList remaining = annotations->selectedObjects();
    if (remaining.isEmpty() && !objects.isEmpty())
        unbindObject(objects.first().get());
    else if (remaining.size() == 1)
        bindObject(remaining.first().get());
    postSelectionChanged(remaining);
}

void RKEngine::didSelectAnnotations()
{
    const RKAnnotationList selection = selectedObjects();
    if (selection.size() == 1) {
        bindObject(selection.first().get());
        return;
    }
    for (const auto &object : selection)
        unbindObject(object.get());
}

void RKEngine::invertSelection(bool flag)
{
    if (const auto handler = currentHandler())
        handler->invertSelection(flag);
}

bool RKEngine::isSelectedAnnotationAtTop() const
{
    const auto annotations = container();
    return annotations && annotations->isSelectedAnnotationAtTop();
}

bool RKEngine::isSelectedAnnotationAtBottom() const
{
    const auto annotations = container();
    return annotations && annotations->isSelectedAnnotationAtBottom();
}

// Annotations.

RKAnnotationList RKEngine::getAnnotations() const
{
    const auto annotations = container();
    return annotations ? annotations->objectEnumerator() : RKAnnotationList();
}

RKAnnotationList RKEngine::getAnnotationsExcludingCanvas() const
{
    const auto document = activeImageDocument();
    return document ? document->getAnnotationsExcludingCanvas() : RKAnnotationList();
}

RKAnnotationList RKEngine::getAnnotationsOnFlattenedImageExcludingCanvas() const
{
    const auto document = activeImageDocument();
    return document ? document->getAnnotationsOnFlattenedImageExcludingCanvas().value_or(RKAnnotationList())
                    : RKAnnotationList();
}

RKAnnotationList RKEngine::getSelectedAnnotationsExcludeCanvas() const
{
    const auto document = activeImageDocument();
    return document ? document->getSelectedAnnotationsExcludeCanvas() : RKAnnotationList();
}

RKAnnotationList RKEngine::getSelectedAnnotationsExcludeCanvasAndBlur() const
{
    const auto document = activeImageDocument();
    return document ? document->getSelectedAnnotationsExcludeCanvasAndBlur() : RKAnnotationList();
}

RKAnnotationList RKEngine::getSelectedAnnotationsExcludeCanvasAndLockedObjects() const
{
    const auto document = activeImageDocument();
    return document ? document->getSelectedAnnotationsExcludeCanvasAndLockedObjects() : RKAnnotationList();
}

RKAnnotationList RKEngine::getSelectedAnnotationsExcludeCanvasBlurAndLockedObjects() const
{
    const auto document = activeImageDocument();
    return document ? document->getSelectedAnnotationsExcludeCanvasBlurAndLockedObjects()
                    : RKAnnotationList();
}

void RKEngine::addObject(const std::shared_ptr<RKDrawableObject> &object)
{
    if (const auto document = activeImageDocument(); document && object)
        document->addObject(object);
}

void RKEngine::addObject(const std::shared_ptr<RKDrawableObject> &object, const QVariantMap &info)
{
    addObject(object);
    if (object && info.value(kSelectAnnotationAfterDrawing).toInt() == 1)
        setSelection(object);
}

void RKEngine::removeObject(const std::shared_ptr<RKDrawableObject> &object)
{
    if (const auto document = activeImageDocument(); document && object)
        document->removeObject(object);
}

void RKEngine::deleteSelectedObject()
{
    const auto document = activeImageDocument();
    if (!document || document->isSelectedObjectCanvas())
        return;
    RKAnnotationList doomed;
    for (const auto &object : selectedObjects())
        if (!object->isLocked())
            doomed.append(object);
    // Each from its own place, so undo puts them back in their order, not on top.
    deSelectAnnotations(doomed);
    document->removeAnnotations(doomed);
}

void RKEngine::wipeAnnotations()
{
    const auto document = activeImageDocument();
    const auto annotations = container();
    if (!document || !annotations)
        return;
    RKAnnotationList doomed;
    for (const auto &object : annotations->objectEnumerator()) {
        if (annotations->isCanvas(object) || object->imageType().has_value() || object->isLocked())
            continue;
        doomed.append(object);
    }
    deSelectAnnotations(doomed);
    document->removeAnnotations(doomed);
}

void RKEngine::frontAnnotations(const RKAnnotationList &annotations)
{
    if (const auto document = activeImageDocument())
        document->frontAnnotations(annotations);
}

void RKEngine::backAnnotations(const RKAnnotationList &annotations)
{
    if (const auto document = activeImageDocument())
        document->backAnnotations(annotations);
}

// Effects.

void RKEngine::removeAllEffects(const std::shared_ptr<RKDocument> &document)
{
    const auto image = std::dynamic_pointer_cast<RKImageDocument>(document);
    if (!image || !image->effectContainer())
        return;
    const auto effects = image->effectContainer();
    const RKEffectList list = effects->objectEnumerator();
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        unbindObject(it->get());
        effects->removeObject(*it);
    }
}

void RKEngine::removeEffectWithId(const QString &effectId)
{
    const auto document = activeImageDocument();
    if (!document || !document->effectContainer())
        return;
    const auto effects = document->effectContainer();
    const RKEffectList list = effects->objectEnumerator();
    for (qsizetype index = list.size() - 1; index >= 0; --index) {
        if (list.at(index)->toolId() != effectId)
            continue;
        unbindObject(list.at(index).get());
        effects->removeObjectAtIndex(index);
    }
    setNeedsDisplayInRect(getCanvasBounds());
}

RKEffectList RKEngine::activeEffects() const
{
    const auto document = activeImageDocument();
    return document && document->effectContainer() ? document->effectContainer()->objectEnumerator()
                                                   : RKEffectList();
}

bool RKEngine::addEffect(const std::shared_ptr<RKEffect> &effect)
{
    const auto document = activeImageDocument();
    if (!effect || !document || !document->effectContainer())
        return false;
    adoptEffect(document, effect);
    withUndoRegistrationOff([&] { bindObject(effect.get()); });
    document->effectContainer()->addObject(effect);
    setNeedsDisplayInRect(document->getCanvasRect());
    return true;
}

void RKEngine::adoptEffect(const std::shared_ptr<RKImageDocument> &document,
                           const std::shared_ptr<RKEffect> &effect)
{
    // The effect's undo steps stay on its own document's effects manager for its whole life, and its
    // changes redraw that document while it is the one shown.
    effect->setUndoManager(document->effectsUndoManager());
    std::weak_ptr<RKImageDocument> owner = document;
    effect->setChangeHandler([this, owner] {
        if (const auto changed = owner.lock(); changed && changed == activeImageDocument())
            setNeedsDisplayInRect(changed->getCanvasRect());
    });
}

QRectF RKEngine::activeCanvasRect() const
{
    const auto document = activeImageDocument();
    return document ? document->getCanvasRect() : QRectF();
}

void RKEngine::lastMinuteMethod()
{
    postSelectionChanged(selectedObjects());
}

void RKEngine::performViewUpdateOnPropertyHandler(int effectId)
{
    const RKAnnotationList selection = selectedObjects();
    if (selection.isEmpty()) {
        if (const auto tool = getEffects().value(QString::number(effectId));
            tool && tool->getPropertiesController())
            tool->getPropertiesController()->updateView();
        return;
    }
    if (selection.size() == 1) {
        if (const auto tool = getTools().value(selection.first()->toolId());
            tool && tool->getPropertiesController())
            tool->getPropertiesController()->updateView();
        return;
    }
    // The common panel of a mixed selection reads the values through the bindings made for the moment.
    withoutRecordingBindings(selection.first().get(), [&] {
        mToolManager->bind(true, selection);
        if (mCommonPropertyControlsUpdater)
            mCommonPropertyControlsUpdater();
        mToolManager->bind(false, selection);
    });
}

void RKEngine::flattenDocument(const std::shared_ptr<RKDocument> &document)
{
    withUndoRegistrationOff([this] { setSelection(nullptr); });
    if (const auto image = std::dynamic_pointer_cast<RKImageDocument>(document))
        image->flattenDocument();
}
