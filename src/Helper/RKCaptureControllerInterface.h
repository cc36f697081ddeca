#pragma once

#include <QtGlobal>

// What the helper shell asks of the capture controller. The controller reports back through the
// shell's captureDidEndWithInfo, captureDidCancelled and showAllWindow.
class RKCaptureControllerInterface {
public:
    virtual ~RKCaptureControllerInterface() = default;
    virtual void captureWithId(int id) = 0;
    virtual void handleEvent(qint64 keyCode) = 0;
    virtual bool isInTimedCaptureMode() const = 0;
    virtual void ravikIsDeactive() = 0;
    virtual void applicationIsHidden() = 0;
    virtual void applicationIsUnhidden() = 0;
    // Told while the helper's status menu is open.
    virtual void setMIsRavikStatusMenuOpen(bool) {}
};
