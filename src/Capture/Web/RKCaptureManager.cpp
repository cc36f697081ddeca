#include "Capture/Web/RKCaptureManager.h"

#include "Engine/RKUndoManager.h"
#include "Platform/Foundation/NotificationCenter.h"

RKCaptureManager::RKCaptureManager(QObject *parent)
    : QObject(parent), mUndoManager(std::make_shared<RKUndoManager>())
{
}

RKCaptureManager::~RKCaptureManager()
{
    mUndoManager->removeAllActionsWithTarget(this);
}

void RKCaptureManager::addObject(const RKWebCaptureArea &area)
{
    mPathObjectContainer.append(area);
    announce();
}

void RKCaptureManager::removeObjectAtIndex(int index)
{
    if (index < 0 || index >= mPathObjectContainer.size())
        return;
    mPathObjectContainer.removeAt(index);
    announce();
}

void RKCaptureManager::insertObject(const RKWebCaptureArea &area, int index)
{
    mPathObjectContainer.insert(std::clamp(index, 0, int(mPathObjectContainer.size())), area);
    announce();
}

QRectF RKCaptureManager::closeBoxRect(const RKWebCaptureArea &area)
{
    return QRectF(area.rect.topLeft() - QPointF(kCloseBoxSize / 2, kCloseBoxSize / 2),
                  QSizeF(kCloseBoxSize, kCloseBoxSize));
}

int RKCaptureManager::closeBoxAtPoint(const QPointF &point) const
{
    for (int index = int(mPathObjectContainer.size()) - 1; index >= 0; --index)
        if (closeBoxRect(mPathObjectContainer[index]).contains(point))
            return index;
    return -1;
}

int RKCaptureManager::areaAtPoint(const QPointF &point) const
{
    for (int index = int(mPathObjectContainer.size()) - 1; index >= 0; --index)
        if (mPathObjectContainer[index].rect.contains(point) ||
            closeBoxRect(mPathObjectContainer[index]).contains(point))
            return index;
    return -1;
}

void RKCaptureManager::addAreaUndoably(const RKWebCaptureArea &area)
{
    addObject(area);
    const int index = int(mPathObjectContainer.size()) - 1;
    mUndoManager->registerUndo(this, [this, index] { removeAreaUndoably(index); });
}

void RKCaptureManager::removeAreaUndoably(int index)
{
    if (index < 0 || index >= mPathObjectContainer.size())
        return;
    const RKWebCaptureArea area = mPathObjectContainer.at(index);
    removeObjectAtIndex(index);
    mUndoManager->registerUndo(this, [this, area, index] { insertAreaUndoably(area, index); });
}

void RKCaptureManager::insertAreaUndoably(const RKWebCaptureArea &area, int index)
{
    insertObject(area, index);
    mUndoManager->registerUndo(this, [this, index] { removeAreaUndoably(index); });
}

void RKCaptureManager::clearPreviosSession()
{
    mUndoManager->removeAllActions();
    mPathObjectContainer.clear();
    emit areasChanged();
}

void RKCaptureManager::announce()
{
    emit areasChanged();
    platform::NotificationCenter::defaultCenter().post(RKAreaSelectionCountModified, this);
}
