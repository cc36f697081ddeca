#pragma once

// Told once when a capture mode's wait is over and the picture is to be taken.
class RKCaptureModeDelegate {
public:
    virtual ~RKCaptureModeDelegate() = default;
    virtual void didTriggerCapture() = 0;
};

// A way of waiting before a capture (the timed countdown).
class RKCaptureMode {
public:
    virtual ~RKCaptureMode() = default;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual void resolutionDidChange() = 0;
    RKCaptureModeDelegate *delegate() const { return mDelegate; }
    void setDelegate(RKCaptureModeDelegate *delegate) { mDelegate = delegate; }

private:
    RKCaptureModeDelegate *mDelegate = nullptr; // not owned
};
