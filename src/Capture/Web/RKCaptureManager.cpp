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

QRectF RKCaptureManager::knobRect(const QRectF &rect, int knob)
{
    const double x = knob & (kTopLeft | kBottomLeft | kLeft)      ? rect.left()
                     : knob & (kTopRight | kRight | kBottomRight) ? rect.right()
                                                                  : rect.center().x();
    const double y = knob & (kTopLeft | kTop | kTopRight)            ? rect.top()
                     : knob & (kBottomLeft | kBottom | kBottomRight) ? rect.bottom()
                                                                     : rect.center().y();
    return QRectF(x - kKnobSize / 2, y - kKnobSize / 2, kKnobSize, kKnobSize);
}

int RKCaptureManager::knobAtPoint(const QRectF &rect, const QPointF &point)
{
    // A little more than the drawn knob, so a knob is easy to take.
    for (int knob = kTopLeft; knob <= kLeft; knob <<= 1)
        if (knobRect(rect, knob).adjusted(-2, -2, 2, 2).contains(point))
            return knob;
    return 0;
}

void RKCaptureManager::setAreaRect(int index, const QRectF &rect)
{
    if (index < 0 || index >= mPathObjectContainer.size())
        return;
    mPathObjectContainer[index].rect = rect;
    emit areasChanged();
}

void RKCaptureManager::changeAreaRectUndoably(int index, const QRectF &from, const QRectF &to)
{
    setAreaRect(index, to);
    mUndoManager->registerUndo(this, [this, index, from, to] { changeAreaRectUndoably(index, to, from); });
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
