#include "Helper/RKCaptureOptionsPanel.h"

#include "Platform/WindowServer/WindowLevels.h"

RKCaptureOptionsPanel::RKCaptureOptionsPanel(const QRect &contentRect, int styleMask, int backing, bool defer)
    : RKPixelViewerWindow(contentRect, styleMask, backing, defer)
{
    // Override-redirect like the overlay, so no window manager stacks it below the overlay or frames it.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMovableByWindowBackground(true);
}

int32_t RKCaptureOptionsPanel::level() const
{
    return platform::kScreenSaverWindowLevel + 1;
}

double RKCaptureOptionsPanel::animationResizeTime(const QRect &newFrame) const
{
    (void)newFrame;
    return 0.1;
}

void RKCaptureOptionsPanel::orderFront()
{
    show();
    raise();
}
