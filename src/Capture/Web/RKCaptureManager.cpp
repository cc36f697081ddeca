/*
 * Keeps an ordered list of areas and passes each change on to whoever draws or counts them.
 * Additions and removals end in announce(), which asks the view to repaint, emits areasChanged and
 * posts the count notification. The layer made for the target view feeds its redraw requests into
 * the same setNeedsDisplay(), so a redraw asked for by one area repaints the whole view.
 */
#include "Capture/Web/RKCaptureManager.h"

#include "Capture/RKCaptureShapeObject.h"
#include "Engine/Layer/RKViewLayer.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QWidget>

RKCaptureManager::RKCaptureManager(QObject *parent)
    : QObject(parent), mUndoManager(std::make_shared<RKUndoManager>())
{
}

RKCaptureManager::~RKCaptureManager()
{
    // The manager is handed out as a shared_ptr and may outlive this object, so its steps are
    // dropped here.
    mUndoManager->removeAllActions();
}

void RKCaptureManager::setTargetView(QWidget *view)
{
    // The layer is tested too, so that a first call with a null view still makes one.
    if (view == mTargetView && mViewLayer)
        return;
    mTargetView = view;
    mViewLayer = std::make_shared<RKViewLayer>(view);
    // The view draws the whole of what it shows whenever any part of it changes.
    mViewLayer->setRelay([this](const QRectF &) { setNeedsDisplay(); });
    for (const Area &area : mPathObjectContainer)
        area->setLayer(mViewLayer, mViewLayer);
}

std::shared_ptr<RKBaseLayer> RKCaptureManager::layerForKey(const QString &)
{
    return mViewLayer;
}

void RKCaptureManager::setNeedsDisplay()
{
    if (mTargetView)
        mTargetView->update();
    emit areasChanged();
}

RKAnnotationList RKCaptureManager::annotations() const
{
    RKAnnotationList list;
    for (const Area &area : mPathObjectContainer)
        list.append(area);
    return list;
}

int RKCaptureManager::indexOfObject(const std::shared_ptr<RKDrawableObject> &area) const
{
    for (int index = 0; index < mPathObjectContainer.size(); ++index)
        if (mPathObjectContainer.at(index) == area)
            return index;
    return -1;
}

void RKCaptureManager::addObject(const std::shared_ptr<RKDrawableObject> &object)
{
    const Area area = std::dynamic_pointer_cast<RKCaptureShapeObject>(object);
    if (!area)
        return;
    mPathObjectContainer.append(area);
    announce();
}

void RKCaptureManager::removeObject(const std::shared_ptr<RKDrawableObject> &area)
{
    // An area not in the list gives -1, which removeObjectAtIndex() ignores without an
    // announcement.
    removeObjectAtIndex(indexOfObject(area));
}

void RKCaptureManager::removeObjectAtIndex(int index)
{
    if (index < 0 || index >= mPathObjectContainer.size())
        return;
    mPathObjectContainer.takeAt(index)->updateDirtyRect();
    announce();
}

void RKCaptureManager::insertObject(const Area &area, int index)
{
    if (!area)
        return;
    // With 3 areas, index 7 becomes 3 and appends, and -2 becomes 0.
    mPathObjectContainer.insert(std::clamp(index, 0, int(mPathObjectContainer.size())), area);
    announce();
}

void RKCaptureManager::drawObjects(const QRectF &rect, platform::GraphicsContext &context) const
{
    for (const Area &area : mPathObjectContainer) {
        area->drawInRect(rect, context);
        area->drawSelectedState(context);
    }
}

void RKCaptureManager::clearPreviosSession()
{
    mUndoManager->removeAllActions();
    mPathObjectContainer.clear();
    // This still emits areasChanged; only the RKAreaSelectionCountModified notification is left
    // out.
    setNeedsDisplay();
}

void RKCaptureManager::announce()
{
    setNeedsDisplay();
    platform::NotificationCenter::defaultCenter().post(RKAreaSelectionCountModified, this);
}
