#pragma once

#include "Engine/RKSelectionView.h"

class RKEvent;

// What the capture overlay's owner hears and answers: it draws every overlay view and names its cursor
// (the selection-view part), and hears the user's mouse and key events wherever they happen. The
// still-capture controller and the recording area selection answer it; every event operation is optional.
class RKCaptureWindowDelegate : public RKSelectionViewDelegate {
public:
    ~RKCaptureWindowDelegate() override = default;

    // An owner that draws nothing and keeps the arrow cursor over the whole overlay.
    void drawRect(const QRectF &, RKSelectionView *, platform::GraphicsContext &) override {}
    std::optional<QCursor> currentCursor() const override { return std::nullopt; }
    QRectF activeCursorRectangle() const override { return {}; }

    virtual void mouseDown(const RKEvent &) {}
    virtual void rightMouseDown(const RKEvent &) {}
    virtual void otherMouseDown(const RKEvent &) {}
    virtual void mouseUp(const RKEvent &) {}
    virtual void rightMouseUp(const RKEvent &) {}
    virtual void otherMouseUp(const RKEvent &) {}
    virtual void mouseMoved(const RKEvent &) {}
    virtual void mouseDragged(const RKEvent &) {}
    virtual void scrollWheel(const RKEvent &) {}
    virtual void rightMouseDragged(const RKEvent &) {}
    virtual void otherMouseDragged(const RKEvent &) {}
    virtual void mouseEntered(const RKEvent &) {}
    virtual void mouseExited(const RKEvent &) {}
    virtual void keyDown(const RKEvent &) {}
    virtual void keyUp(const RKEvent &) {}
    virtual void flagsChanged(const RKEvent &) {}
};
