#pragma once

#include <QPointF>
#include <QWidget>
#include <cstdint>

// Shows the screen around a point six times enlarged. It holds no timer: whoever moves the point sets it
// and asks for a redraw, and each redraw grabs afresh, from the windows below the target window only, so
// the capture overlay and the panels above it never show up.
class RKMagnifierView : public QWidget {
    Q_OBJECT
public:
    explicit RKMagnifierView(QWidget *parent = nullptr);

    // The centre of the magnified area, in display space.
    QPointF targetPoint() const { return mTargetPoint; }
    void setTargetPoint(QPointF targetPoint) { mTargetPoint = targetPoint; }
    // The window (by its window-server number) below which the screen is grabbed; 0 for all windows.
    uint32_t targetWindow() const { return mTargetWindow; }
    void setTargetWindow(uint32_t targetWindow) { mTargetWindow = targetWindow; }

    static constexpr int kMagnification = 6;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointF mTargetPoint;
    uint32_t mTargetWindow = 0;
};
