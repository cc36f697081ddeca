/*
 * Carries out copy, cut, delete, duplicate and paste, and tells which of them are enabled. Apart
 * from the paste test, each request first looks for a tool that handles these operations itself
 * and falls back to the engine's selection. Copy and cut fill the in-app pasteboard, and paste
 * adds fresh copies of what it holds to the image document. Two counters shift repeated pastes:
 * one for annotations, restarted by copy and cut, and one for images pasted from files. Both can
 * restart when the active document changes.
 */
#include "Engine/Actions/RKAnnotationOperationHandler.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Document/RKSystemClipboard.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKPasteboard.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>

namespace {

// The list shares the objects with the caller; it does not copy them.
QVariantList listOf(const RKAnnotationList &objects)
{
    QVariantList list;
    for (const auto &object : objects)
        list.append(QVariant::fromValue(object));
    return list;
}

// Values that hold no drawable object, or a null one, are left out.
RKAnnotationList annotationsIn(const QVariantList &list)
{
    RKAnnotationList objects;
    for (const QVariant &value : list) {
        if (auto object = value.value<std::shared_ptr<RKDrawableObject>>())
            objects.append(object);
    }
    return objects;
}

// A type missing from the pasteboard reads as an empty list, so callers test for emptiness only.
QVariantList pasteboardList(const QString &type)
{
    return RKPasteboard::pasteboard().propertyListForType(type).value_or(QVariantList());
}

} // namespace

RKAnnotationOperationHandler::RKAnnotationOperationHandler(RKObjectCreatorDataSource *dataSource)
    : RKBaseAction(dataSource)
{
    platform::NotificationCenter::defaultCenter().addObserver(
        kSetActiveDocumentNotification, nullptr,
        [this](const platform::Notification &notification) {
            // A document switch restarts the cascades: the first paste lands where the copy was.
            if (!engine() || notification.object != engine()->getActiveDocument().get())
                return;
            // The image cascade restarts at each such switch, the annotation cascade only while
            // copied annotations are on the pasteboard.
            mDocumentPasteOffsetCounter = 0;
            if (!pasteboardList(kRavikCopiedAnnotationDrawObjectType).isEmpty())
                mPasteOffsetCounter = 0;
        },
        this);
}

RKAnnotationOperationHandler::~RKAnnotationOperationHandler()
{
    // The callback captures this, so it must not outlive the handler.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Null means that the handler does the work itself: there is no engine, no action under the tool
// id, or one that does not adopt the protocol. The pointer carries no ownership, so use it at once
// and do not keep it.
RKAnnotationOperationProtocol *RKAnnotationOperationHandler::toolFor(const QVariantMap &info) const
{
    if (!engine())
        return nullptr;
    return dynamic_cast<RKAnnotationOperationProtocol *>(
        engine()->getActionHandlerWithId(info.value(kToolId).toString()).get());
}

void RKAnnotationOperationHandler::executeActionWithInfo(const QVariantMap &info)
{
    // The default of -1 makes a request without a type do nothing; a plain toInt() would give 0,
    // which is copy.
    switch (info.value(kAnnotationOperationType, -1).toInt()) {
    case 0:
        copySelectedItems(info);
        break;
    case 1:
        cutSelectedItems(info);
        break;
    case 2:
        deleteSelectedItems(info);
        break;
    case 3:
        duplicateSelectedItems(info);
        break;
    case 4:
        pasteSelectedItems(info);
        break;
    default:
        break;
    }
}

bool RKAnnotationOperationHandler::shouldCopyEnabled(const QVariantMap &info) const
{
    if (auto *tool = toolFor(info))
        return tool->shouldCopyEnabled();
    const auto document = engine() ? engine()->activeImageDocument() : nullptr;
    if (!document)
        return false;
    // A selected canvas enables Copy even when no annotation is selected.
    return document->isSelectedObjectCanvas() ||
           !engine()->getSelectedAnnotationsExcludeCanvasAndBlur().isEmpty();
}

// Locked annotations do not count here, though they do for Copy, because a cut also removes them.
bool RKAnnotationOperationHandler::shouldCutEnabled(const QVariantMap &info) const
{
    if (auto *tool = toolFor(info))
        return tool->shouldCutEnabled();
    return engine() && engine()->activeImageDocument() &&
           !engine()->getSelectedAnnotationsExcludeCanvasBlurAndLockedObjects().isEmpty();
}

// Paste depends on the pasteboard alone: either copied annotations or image files are enough.
bool RKAnnotationOperationHandler::shouldPasteEnabled(const QVariantMap &) const
{
    return !pasteboardList(kRavikCopiedAnnotationDrawObjectType).isEmpty() ||
           !pasteboardList(kRavikImageAnnotationType).isEmpty();
}

bool RKAnnotationOperationHandler::shouldDeleteEnabled(const QVariantMap &info) const
{
    if (auto *tool = toolFor(info))
        return tool->shouldDeleteEnabled();
    if (!engine() || !engine()->getActiveDocument())
        return false;
    // With an active document that is not an image document, Delete is enabled whatever is
    // selected; Duplicate follows the same rule.
    if (!engine()->activeImageDocument())
        return true;
    return !engine()->getSelectedAnnotationsExcludeCanvasAndLockedObjects().isEmpty();
}

bool RKAnnotationOperationHandler::shouldDuplicateEnabled(const QVariantMap &info) const
{
    if (auto *tool = toolFor(info))
        return tool->shouldDuplicateEnabled();
    if (!engine() || !engine()->getActiveDocument())
        return false;
    if (!engine()->activeImageDocument())
        return true;
    return !engine()->getSelectedAnnotationsExcludeCanvasAndBlur().isEmpty();
}

// Needs an engine, which the callers check first. Objects that give no copy are skipped, so the
// result can be shorter than the selection.
RKAnnotationList RKAnnotationOperationHandler::getObjectsToBeCopied() const
{
    RKAnnotationList copies;
    for (const auto &object : engine()->getSelectedAnnotationsExcludeCanvasAndBlur()) {
        if (auto copy = object->copy())
            copies.append(copy);
    }
    return copies;
}

void RKAnnotationOperationHandler::copySlectedObjectsToRavikPasteboard()
{
    // The original stays where it is, so the first paste is already shifted by one step, 10 right
    // and 10 down.
    mPasteOffsetCounter = 1;
    RKPasteboard &pasteboard = RKPasteboard::pasteboard();
    pasteboard.declareTypes({kRavikCopiedAnnotationDrawObjectType}, this);
    pasteboard.setPropertyList(listOf(getObjectsToBeCopied()), kRavikCopiedAnnotationDrawObjectType);
}

// Without an image document or a selected annotation it returns before drawing, and the system
// clipboard keeps its content.
void RKAnnotationOperationHandler::copySelectedObjectsToSystemClipboard()
{
    const auto document = engine()->activeImageDocument();
    const RKAnnotationList selection = engine()->getSelectedAnnotationsExcludeCanvasAndBlur();
    if (!document || selection.isEmpty())
        return;
    const QImage picture = document->createImageOfAnnotations(selection);
    // The clipboard keeps what it held before; the copy logs why it failed.
    static_cast<void>(RKSystemClipboard::copyImageToClipboard(picture));
}

void RKAnnotationOperationHandler::copySelectedItems(const QVariantMap &info)
{
    if (auto *tool = toolFor(info)) {
        // Set for a tool as well, since pasteSelectedItems hands this counter to it.
        mPasteOffsetCounter = 1;
        tool->copyItems();
        return;
    }
    if (!engine())
        return;
    copySlectedObjectsToRavikPasteboard();
    copySelectedObjectsToSystemClipboard();
}

void RKAnnotationOperationHandler::cutSelectedItems(const QVariantMap &info)
{
    mPasteOffsetCounter = 1;
    if (auto *tool = toolFor(info)) {
        tool->cutItems();
        return;
    }
    if (!engine())
        return;
    RKPasteboard &pasteboard = RKPasteboard::pasteboard();
    pasteboard.declareTypes({kRavikCopiedAnnotationDrawObjectType}, this);
    // The objects themselves go on the pasteboard, not copies, as paste copies them anyway. The
    // list is read from the selection, so this must come before the deletion.
    pasteboard.setPropertyList(listOf(engine()->getSelectedAnnotationsExcludeCanvasBlurAndLockedObjects()),
                               kRavikCopiedAnnotationDrawObjectType);
    engine()->deleteSelectedObject();
}

void RKAnnotationOperationHandler::deleteSelectedItems(const QVariantMap &info)
{
    if (auto *tool = toolFor(info))
        tool->deleteSelectedItems();
    else if (engine())
        engine()->deleteSelectedObject();
}

void RKAnnotationOperationHandler::duplicateSelectedItems(const QVariantMap &info)
{
    if (auto *tool = toolFor(info)) {
        tool->duplicateSelectedItems();
        return;
    }
    if (!engine())
        return;
    // The copies are taken first because they are read from the selection, which is reset below.
    const RKAnnotationList copies = getObjectsToBeCopied();
    const bool select = engine()->isInSelectionMode();
    if (select)
        engine()->setSelection(nullptr);
    // The shift is fixed at one step; the pasteboard and the paste counters stay as they are.
    pasteObjects(copies, 1, select);
}

void RKAnnotationOperationHandler::pasteSelectedItems(const QVariantMap &info)
{
    if (auto *tool = toolFor(info)) {
        tool->pasteItemsWithOffset(mPasteOffsetCounter);
        return;
    }
    if (!engine())
        return;
    // In selection mode the pasted objects replace the selection; otherwise it is left alone.
    const bool select = engine()->isInSelectionMode();
    if (select)
        engine()->setSelection(nullptr);
    QStringList paths;
    for (const QVariant &value : pasteboardList(kRavikImageAnnotationType))
        paths.append(value.toString());
    if (!paths.isEmpty() && engine()->getActiveDocument())
        pasteImages(paths, select);
    pasteObjects(annotationsIn(pasteboardList(kRavikCopiedAnnotationDrawObjectType)), mPasteOffsetCounter,
                 select);
    // After a copy the counter is 1, so pastes land 10, 20 and 30 points from the original. After
    // a restart at 0 the first one lands exactly on it.
    ++mPasteOffsetCounter;
}

// Places the first image around the canvas centre and each further one relative to the image
// before it. The counter grows once per paste, not per image: on an 800 by 600 canvas at the
// origin, the second paste starts at (410, 290).
void RKAnnotationOperationHandler::pasteImages(const QStringList &paths, bool select)
{
    const auto document = engine()->activeImageDocument();
    if (!document)
        return;
    const QRectF canvas = document->getCanvasRect();
    const int k = mDocumentPasteOffsetCounter;
    std::shared_ptr<RKImageObject> previous;
    for (const QString &path : paths) {
        // The library's copy puts movies and packages under the same type: only pictures become images.
        if (!QImageReader(path).canRead())
            continue;
        const QPointF at(canvas.x() + canvas.width() / 2 + 10 * k, canvas.y() + canvas.height() / 2 - 10 * k);
        const auto image = document->createImageObjectWithFilePath(path, at);
        if (!image)
            continue;
        if (previous) {
            // A cascade: 10 right of the previous image's left edge and 10 below its top edge.
            const QRectF before = previous->boundsWithoutSelection();
            const QRectF now = image->boundsWithoutSelection();
            // y points up, so the top edges are compared. With the previous image's left at 100
            // and top at 300, an image with left 350 and top 400 moves by (-240, -110), to left
            // 110 and top 290.
            image->moveBy(QPointF(before.left() + 10 - now.left(),
                                  (before.y() + before.height() - 10) - (now.y() + now.height())));
        }
        if (select)
            engine()->addToSelection(image);
        // Set only for images that were created, so a skipped file leaves no gap in the cascade.
        previous = image;
    }
    ++mDocumentPasteOffsetCounter;
}

// Each object is copied again, so that one pasteboard entry can be pasted many times as separate
// annotations. An offset of 2 moves the copy by (20, -20).
void RKAnnotationOperationHandler::pasteObjects(const RKAnnotationList &objects, int offset, bool select)
{
    const auto document = engine()->activeImageDocument();
    if (!document)
        return;
    for (const auto &object : objects) {
        const auto copy = object->copy();
        if (!copy)
            continue;
        copy->moveBy(QPointF(10.0 * offset, -10.0 * offset));
        document->setBasicPropertiesToAnnotation(copy);
        // Added last, when the copy already has its place and its basic properties.
        document->addAnnotation(copy);
        if (select)
            engine()->addToSelection(copy);
    }
}

void ravikRegisterRKAnnotationOperationHandler()
{
    RKEngineClassRegistry::registerEntryClass(
        QStringLiteral("RKAnnotationOperationHandler"),
        RKEngineClassRegistry::entryFactoryOf<RKAnnotationOperationHandler>());
}
