#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

// The translucent rounded panel that floats over the live preview with the window's record controls; it
// fades in and out and knows when the pointer rests on it.
class RKWebCamRecordingPanel : public QWidget {
public:
    explicit RKWebCamRecordingPanel(QWidget *parent = nullptr);

    // Fades the panel in (YES) or out (NO); faded out, it is hidden.
    void show(bool shown);
    // Where the last show: asked it to go, whether or not its fade has ended.
    bool isShown() const { return mShown; }
    bool isHoverRecordingPanel() const { return mHover; }
    void setIsHoverRecordingPanel(bool hover) { mHover = hover; }
    QPoint lastDragLocation() const { return mLastDragLocation; }
    void setLastDragLocation(QPoint point) { mLastDragLocation = point; }
    void setTintColor(const QColor &color);
    // Told when the pointer leaves the panel.
    void setExited(std::function<void()> exited) { mExited = std::move(exited); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor mTintColor;
    bool mHover = false;
    bool mShown = false;
    QPoint mLastDragLocation;
    QGraphicsOpacityEffect *mOpacity = nullptr;
    QPointer<QPropertyAnimation> mFade;
    std::function<void()> mExited;
};
