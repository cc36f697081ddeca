#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>

// The borderless window of the capture overlay: override-redirect (no window manager moves, frames or
// stacks it), at the screen-saver level, with a clear background that the owner may tint. Without a
// compositing manager X shows nothing through a clear window, so it then shows the desktop as it was just
// before it appeared, tinted the same way.
class RKWindow : public QWidget {
public:
    // The content rectangle is in Qt's global coordinates. Style, backing and defer have no meaning here.
    explicit RKWindow(const QRect &contentRect, int styleMask = 0, int backing = 0, bool defer = false);
    ~RKWindow() override;

    bool canBecomeKeyWindow() const { return mCanBecomeKeyWindow; }
    void setCanBecomeKeyWindow(bool can) { mCanBecomeKeyWindow = can; }
    int32_t level() const { return mLevel; }
    void setLevel(int32_t level) { mLevel = level; }
    QColor backgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(const QColor &colour);
    bool ignoresMouseEvents() const { return mIgnoresMouseEvents; }
    void setIgnoresMouseEvents(bool ignores);
    bool acceptsMouseMovedEvents() const { return mAcceptsMouseMovedEvents; }
    void setAcceptsMouseMovedEvents(bool accepts) { mAcceptsMouseMovedEvents = accepts; }
    // Joins all desktops, stays put and is left out of window cycling (the override-redirect window is).
    uint32_t collectionBehavior() const { return 81; }

    // Shows the window above everything; makeKey also gives it the keyboard focus when it may take it.
    void orderFront();
    void makeKeyAndOrderFront();
    void orderOut();

    // What the desktop showed under the window when it appeared, without the tint; null while a
    // compositing manager blends the window itself.
    const QImage &desktopBelow() const { return mDesktopBelow; }

protected:
    // Whether the window shows the desktop as it was below it when no compositing manager blends it;
    // a window that moves cannot.
    void setFollowsDesktopBelow(bool follows) { mFollowsDesktopBelow = follows; }

    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool mCanBecomeKeyWindow = true;
    bool mFollowsDesktopBelow = true;
    int32_t mLevel;
    QColor mBackgroundColor = Qt::transparent;
    bool mIgnoresMouseEvents = false;
    bool mAcceptsMouseMovedEvents = false;
    QImage mDesktopBelow;
    QImage mTintedDesktop; // the desktop below with the tint, made once for every repaint of a part
};
