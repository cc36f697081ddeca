#pragma once

#include "Helper/RKPixelViewerWindow.h"

#include <cstdint>

// The small floating panels of a capture (hint, coordinates, options): borderless whatever style is
// asked for, clear, one level above the overlay windows, moved by dragging anywhere on them, never the
// key window (the overlay keeps the keyboard).
class RKCaptureOptionsPanel : public RKPixelViewerWindow {
public:
    RKCaptureOptionsPanel(const QRect &contentRect, int styleMask = 0, int backing = 0, bool defer = false);

    bool canBecomeKeyWindow() const { return false; }
    int32_t level() const;
    // Seconds an animated frame change takes.
    double animationResizeTime(const QRect &newFrame) const;
    // Shows the panel above the overlay windows (which are shown before it).
    void orderFront();
};
