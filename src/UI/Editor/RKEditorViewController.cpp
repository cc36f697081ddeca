#include "UI/Editor/RKEditorViewController.h"

#include "Engine/RKEngine.h"
#include "Engine/RKEvent.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKZoomNotifications.h"

RKEditorViewController::RKEditorViewController(QObject *parent) : QObject(parent)
{
}

void RKEditorViewController::setEditorView(RKEditorView *view)
{
    mEditorView = view;
    RKEngine::sharedEngine()->setView(view);
}

RKEvent RKEditorViewController::inImageCoordinates(const RKEvent &event) const
{
    RKEvent converted = event;
    if (mEditorView)
        converted.setLocationInWindow(mEditorView->convertPointToImageCoordinate(event.locationInWindow()));
    return converted;
}

void RKEditorViewController::mouseDown(const RKEvent &event)
{
    RKEngine::sharedEngine()->mouseDown(inImageCoordinates(event));
}

void RKEditorViewController::mouseDragged(const RKEvent &event)
{
    RKEngine::sharedEngine()->mouseDragged(inImageCoordinates(event));
}

void RKEditorViewController::mouseUp(const RKEvent &event)
{
    RKEngine::sharedEngine()->mouseUp(inImageCoordinates(event));
}

void RKEditorViewController::mouseMoved(const RKEvent &event)
{
    RKEngine::sharedEngine()->mouseMoved(inImageCoordinates(event));
}

void RKEditorViewController::keyDown(const RKEvent &event)
{
    RKEngine::sharedEngine()->keyDown(event);
}

void RKEditorViewController::keyUp(const RKEvent &event)
{
    RKEngine::sharedEngine()->keyUp(event);
}

void RKEditorViewController::flagsChanged(const RKEvent &event)
{
    RKEngine::sharedEngine()->flagsChanged(event);
}

void RKEditorViewController::drawRect(const QRectF &rect, platform::GraphicsContext &context)
{
    RKEngine::sharedEngine()->drawRect(rect, context);
}

void RKEditorViewController::setImageScaleFactor(double percent)
{
    if (percent <= 0)
        return;
    mImageScaleFactor = percent;
    platform::NotificationCenter::defaultCenter().post(kZoomValuesDidChange, this,
                                                       {{kZoomFactorKey, float(percent)}});
    if (mEditorView)
        mEditorView->updateFrame();
}
