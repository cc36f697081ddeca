#pragma once

#include "Engine/RKEvent.h"
#include "Helper/VideoRecorder/RKCaptureWindowDelegate.h"

#include <cstdint>
#include <memory>

namespace platform {
class InputMonitor;
struct InputEvent;
} // namespace platform

// Hands the user's mouse and key events to an observer wherever they happen: over other programs'
// windows and over the helper's own, each event once (X reports both through one monitor). Locations are
// in screen space (y up from the main display's bottom-left corner), modifier flags and key codes as the
// handlers test them.
class RKGlobalEventHandler {
public:
    // Event-type masks as the callers combine them.
    static constexpr uint64_t kLeftMouseDownMask = 2;
    static constexpr uint64_t kLeftMouseUpMask = 4;
    static constexpr uint64_t kMouseMovedMask = 32;
    static constexpr uint64_t kLeftMouseDraggedMask = 64;
    static constexpr uint64_t kKeyDownMask = 1024;
    static constexpr uint64_t kKeyUpMask = 2048;
    static constexpr uint64_t kFlagsChangedMask = 4096;

    RKGlobalEventHandler();
    ~RKGlobalEventHandler();

    // Replaces any monitoring so far by one for the mask, reporting to the observer (not owned: the
    // caller removes it before the observer goes away).
    void addObserver(RKCaptureWindowDelegate *observer, uint64_t eventMask);
    // Ends the monitoring, whatever the arguments.
    void removeObserver(RKCaptureWindowDelegate *observer = nullptr, uint64_t eventMask = 0);
    void handleEvent(const RKEvent &event, RKCaptureWindowDelegate *observer) const;

    bool disableMouseEvents() const { return mDisableMouseEvents; }
    void setDisableMouseEvents(bool disable) { mDisableMouseEvents = disable; }
    bool disableMouseMovedEvents() const { return mDisableMouseMovedEvents; }
    void setDisableMouseMovedEvents(bool disable) { mDisableMouseMovedEvents = disable; }

    // The handlers' event for one of the monitor's; none for kinds they never take.
    static std::optional<RKEvent> eventForInput(const platform::InputEvent &input, double mainDisplayHeight);

private:
    RKEvent withClickCount(const RKEvent &event, const platform::InputEvent &input);

    std::unique_ptr<platform::InputMonitor> mMonitor;
    std::shared_ptr<bool> mDelivering; // alive while the monitor may deliver
    int mClickCount = 0;
    int mClickButton = 0;
    uint32_t mClickTime = 0;
    QPointF mClickLocation;
    bool mDisableMouseEvents = false;
    bool mDisableMouseMovedEvents = false;
};
