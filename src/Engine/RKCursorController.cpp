/*
 * Chooses the cursor for a point and sets it on the owner's view. The owner supplies the view,
 * selection, annotations and tool cursor; the choice is kept in mCurrentCursor, and updateCursor
 * applies it. An empty choice removes the view's own cursor. Two lookups exist, picked by
 * mCursorConfig, and differ mainly in what they show away from the selection.
 */
#include "Engine/RKCursorController.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEvent.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Platform/Foundation/Bundle.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

namespace {

bool isArrow(const QCursor &cursor)
{
    // A cursor made from a pixmap has the bitmap shape, so it never counts as an arrow here, nor
    // as a hand below.
    return cursor.shape() == Qt::ArrowCursor;
}

bool isOpenHand(const QCursor &cursor)
{
    return cursor.shape() == Qt::OpenHandCursor;
}

bool pathContains(const std::shared_ptr<RKDrawableObject> &object, QPointF point)
{
    return object && object->transformedPath().containsPoint(point);
}

} // namespace

QCursor RKCursorController::cursorWithImageNamed(const QString &name, QPoint hotSpot,
                                                 Qt::CursorShape fallback)
{
    // The key is the name alone, so the first call's hot spot and fallback hold for later calls
    // with that name. A fallback is cached too, and the file is not looked for again. The table is
    // never deleted, so its cursors are not destroyed at program exit.
    static QHash<QString, QCursor> *cache = new QHash<QString, QCursor>();
    const auto found = cache->constFind(name);
    if (found != cache->constEnd())
        return *found;
    const QString path = platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("png"));
    const QImage image = path.isEmpty() ? QImage() : CreateCGImageFromFile(path);
    const QCursor cursor =
        image.isNull() ? QCursor(fallback) : QCursor(QPixmap::fromImage(image), hotSpot.x(), hotSpot.y());
    cache->insert(name, cursor);
    return cursor;
}

QCursor RKCursorController::crosshairCursor()
{
    return cursorWithImageNamed(QStringLiteral("CH"), QPoint(8, 31), Qt::CrossCursor);
}

QCursor RKCursorController::textCursor()
{
    return cursorWithImageNamed(QStringLiteral("Ibeam"), QPoint(8, 8), Qt::IBeamCursor);
}

void RKCursorController::setToolCursor()
{
    // The owner is expected to store its cursor back in this controller before the update shows
    // it.
    if (mOwner)
        mOwner->getToolCursor();
    updateCursor();
}

void RKCursorController::updateCursor()
{
    QWidget *view = mOwner ? mOwner->getView() : nullptr;
    if (!view)
        return;
    if (mCurrentCursor)
        view->setCursor(*mCurrentCursor);
    else
        view->unsetCursor();
}

void RKCursorController::resetCursorToNormalState()
{
    // Changes the stored cursor; the view keeps the old one until updateCursor runs.
    mCurrentCursor = QCursor(Qt::ArrowCursor);
}

void RKCursorController::switchToNamedCursor(const QCursor &cursor)
{
    // The editor without a document shows no tool cursor at all.
    if (mOwner && mOwner->className() == QLatin1String("RKEngine") && !mOwner->hasActiveDocument())
        mCurrentCursor.reset();
    else
        mCurrentCursor = cursor;
    updateCursor();
}

void RKCursorController::switchToCrosshairCursor()
{
    switchToNamedCursor(crosshairCursor());
}

void RKCursorController::switchToTextCursor()
{
    switchToNamedCursor(textCursor());
}

void RKCursorController::setResizeCursorAtPoint(QPointF point)
{
    setResizeCursorAtPoint(point, nullptr);
}

void RKCursorController::setResizeCursorAtPoint(QPointF point, const RKEvent *event)
{
    // The Command key matters to configuration 0 alone; without an event it counts as not pressed.
    const bool command = event && event->hasModifier(kCommandKeyMask);
    mCurrentCursor =
        mCursorConfig == 1 ? cursorForConfiguration1(point) : cursorForConfiguration0(point, command);
    QWidget *view = mOwner ? mOwner->getView() : nullptr;
    mCursorRectangle = view ? QRectF(view->visibleRegion().boundingRect()) : QRectF();
    updateCursor();
}

std::optional<QCursor> RKCursorController::cursorForConfiguration0(QPointF point, bool command) const
{
    const RKAnnotationList selection = mOwner ? mOwner->getSelectedObjects() : RKAnnotationList();
    if (selection.isEmpty())
        return QCursor(Qt::ArrowCursor);
    if (selection.size() == 1) {
        const auto &object = selection.first();
        const QCursor cursor = object->cursorAtPoint(point);
        // Other cursors of a picture, such as one over a knob, skip these checks and are returned
        // below.
        if (RKAnnotationRegistry::capabilitiesOf(*object).isPicture && isOpenHand(cursor)) {
            if (command)
                return QCursor(Qt::ArrowCursor);
            // A shape lying over a selected picture is not moved with the picture: no hand over it.
            for (const auto &annotation : mOwner->getAnnotations()) {
                const RKKindCapabilities &kind = RKAnnotationRegistry::capabilitiesOf(*annotation);
                if (!kind.isPicture && !kind.isCanvas && pathContains(annotation, point))
                    return QCursor(Qt::ArrowCursor);
            }
            return cursor;
        }
        if (command && isOpenHand(cursor))
            return QCursor(Qt::ArrowCursor);
        return cursor;
    }
    // With several objects selected, a point outside their paths leaves the result empty, so the
    // view's cursor is unset.
    std::optional<QCursor> result;
    for (const auto &object : selection) {
        if (pathContains(object, point))
            result = QCursor(command ? Qt::ArrowCursor : Qt::OpenHandCursor);
    }
    return result;
}

std::optional<QCursor> RKCursorController::cursorForConfiguration1(QPointF point) const
{
    if (!mOwner)
        return std::nullopt;
    const RKAnnotationList selection = mOwner->getSelectedObjects();
    std::optional<QCursor> result;
    for (const auto &object : selection) {
        // The bounds are a first filter; the path decides below.
        if (!object->bounds().contains(point))
            continue;
        if (selection.size() == 1) {
            const QCursor cursor = object->cursorAtPoint(point);
            // An arrow is ambiguous, so the path settles it. In the corner of an oval's bounds,
            // outside the oval, the tool's cursor shows; inside the oval the arrow stays.
            if (isArrow(cursor))
                result = pathContains(object, point) ? std::optional<QCursor>(cursor) : mOwner->cursor();
            else
                result = cursor;
        } else if (pathContains(object, point)) {
            result = QCursor(Qt::OpenHandCursor);
        }
    }
    if (result)
        return result;
    // Nothing selected decided the cursor. The tool's cursor applies, unless an unselected
    // annotation lies under the point, which gives the arrow.
    result = mOwner->cursor();
    for (const auto &annotation : mOwner->getAnnotations()) {
        if (!selection.contains(annotation) && pathContains(annotation, point))
            result = QCursor(Qt::ArrowCursor);
    }
    return result;
}
