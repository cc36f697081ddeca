#pragma once

#include <QVariantList>

#include <cstdint>

// What the capture controller tells its delegate (the helper's shell).
class RKCaptureControllerDelegate {
public:
    virtual ~RKCaptureControllerDelegate() = default;
    // The grabbed pictures, before anything else is done with them: the delegate may add to each result.
    // Called on a worker thread while the main thread encodes the pictures and waits for it.
    virtual void captureWasTaken(QVariantList &results) { (void)results; }
    // One dictionary per captured image, its picture encoded unless the delegate takes it unencoded.
    virtual void captureDidEndWithInfo(const QVariantList &results) = 0;
    // True when the delegate saves the pictures itself and wants them as grabbed, not encoded; it then
    // encodes whatever it sends on.
    virtual bool takesPicturesUnencoded() const { return false; }
    // The encoded pictures go straight over the link, in shared memory.
    virtual bool sharesPicturesOverTheLink() const { return false; }
    virtual void captureDidCancelled() = 0;
    virtual void showAllWindow() = 0;
    // The window of a recording under way, which a window capture never picks; 0 for none.
    virtual uint32_t recordWindowNumber() const { return 0; }
};
