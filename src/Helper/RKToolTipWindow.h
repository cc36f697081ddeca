#pragma once

#include "Helper/RKWindow.h"

#include <QPointer>

// The small dark window of hints over the capture overlay: a rounded black panel at 70 % opacity whose
// content view holds the hint. It is shaped to its rounded corners, so they stay clear with or without
// a compositing manager; without one the panel itself shows black.
class RKToolTipWindow : public RKWindow {
public:
    explicit RKToolTipWindow(const QRect &contentRect = QRect(), int styleMask = 0, int backing = 0,
                             bool defer = false);

    // Installs the view filling the window; the panel's background and corners go with it.
    void setContentView(QWidget *view);
    QWidget *mtooltipView() const { return mTooltipView; }

    // The window a click in the panel hands the keyboard back to.
    void setParentWindow(QWidget *parent) { mParentWindow = parent; }
    QWidget *parentWindow() const { return mParentWindow; }

    static constexpr double kCornerRadius = 4.0;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateShape();

    QPointer<QWidget> mTooltipView;
    QPointer<QWidget> mParentWindow;
};
