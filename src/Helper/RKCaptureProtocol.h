#pragma once

#include "Engine/RKCursorController.h"
#include "Helper/VideoRecorder/RKCaptureWindowDelegate.h"

#include <QRectF>
#include <cstdint>

namespace platform {
class GraphicsContext;
}

// A capture tool (full screen, areas and windows, menus) as the capture controller drives it. The
// controller forwards the overlay's mouse and key events to the active tool; the tool draws the overlay's
// contents in screen space. Operations a tool need not have answer neutrally; the few that the controller
// asks about first are named by answers().
class RKCaptureProtocol : public RKCaptureWindowDelegate {
public:
    // The optional operations the controller sends only to a tool that answers them.
    enum class Operation {
        Cancel,
        Capture,
        TimedCapture,
        AddToCaptureSelection,
        UndoCaptureSelection,
        ContinueCapture,
        HandleEvent,
    };

    ~RKCaptureProtocol() override = default;

    // Starts a capture in the mode (the capture id).
    virtual void performCaptureForMode(int32_t mode) = 0;
    // Abandons a capture that is pending, without a callback.
    virtual void resetProcess() = 0;
    // Draws the overlay's contents for the rectangle (screen space).
    virtual void drawObjects(const QRectF &rect, RKSelectionView *view,
                             platform::GraphicsContext &context) = 0;
    // Grabs and delivers.
    virtual void doActualCapture() = 0;
    // The helper was hidden, or shown again.
    virtual void hidingRavik() = 0;
    virtual void unhidingRavik() = 0;
    virtual bool isTimedCapture() const = 0;

    virtual bool answers(Operation operation) const
    {
        (void)operation;
        return false;
    }
    virtual void cancel() {}
    virtual void capture() {}
    virtual void timedCapture() {}
    virtual void undoCaptureSelection() {}
    virtual void resetCaptureProcess() {}
    virtual RKCursorController *cursorManager() { return nullptr; }
    virtual void invalidateCursors() {}
    virtual void addToCaptureSelection() {}
    virtual QRectF cursorRectangle() const { return {}; }
    virtual void executeAction() {}
    virtual void getCaptureToolCursor() {}
    virtual void marchingAntAnimation() {}
    // 6 full screen, 7 menu, 1 to 5 the area and window tool's modes; 0 for a tool without one.
    virtual int32_t captureMode() const { return 0; }
    virtual void continueCapture() {}
    virtual void handleEvent(int64_t keyCode) { (void)keyCode; }
    // Acts on the pointer's place as if it had just moved there.
    virtual void triggerMouseMovedEvent() {}
    // The tool's class name, as the capture tool list names it.
    virtual QString className() const = 0;

    // As the overlay's drawing delegate: the tool's contents and its cursor manager's cursor.
    void drawRect(const QRectF &rect, RKSelectionView *view, platform::GraphicsContext &context) override
    {
        drawObjects(rect, view, context);
    }
};
