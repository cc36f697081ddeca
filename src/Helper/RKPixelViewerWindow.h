#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

// A borderless window with a clear background that draws nothing of its own, so only its content shows
// (the timed capture's countdown), and that redraws itself completely whenever its size changes through
// setFrame. Without a compositing manager X cannot show the desktop through it, so it then draws the
// desktop as it was just before the window appeared.
class RKPixelViewerWindow : public QWidget {
    Q_OBJECT
public:
    // The style asked for is ignored: the window is always borderless. Backing and defer have no meaning
    // here and are taken for the callers' sake.
    RKPixelViewerWindow(const QRect &contentRect, int styleMask = 0, int backing = 0, bool defer = false,
                        QWidget *parent = nullptr);

    void setFrame(const QRect &frame, bool display, bool animate);
    // Redraws the whole window at once, but only while setFrame runs.
    void windowDidResize();
    void setTitle(const QString &title);
    void orderOutWindow(QObject *sender = nullptr);

    bool forceDisplay() const { return mForceDisplay; }
    bool isMovableByWindowBackground() const { return mMovableByWindowBackground; }
    void setMovableByWindowBackground(bool movable) { mMovableByWindowBackground = movable; }
    bool hasShadow() const { return mHasShadow; }
    void setHasShadow(bool shadow) { mHasShadow = shadow; } // X draws no shadows; kept for the callers
    // The window that a click in this one makes the key window.
    void setParentWindow(QWidget *parentWindow) { mParentWindow = parentWindow; }
    QWidget *parentWindow() const { return mParentWindow; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool mForceDisplay = false;
    bool mResizedInFrameChange = false;
    bool mMovableByWindowBackground = true;
    bool mHasShadow = true;
    QWidget *mParentWindow = nullptr;
    QPoint mDragOffset;
    QImage mSnapshot; // what lay below, when no compositor blends the clear background
};
