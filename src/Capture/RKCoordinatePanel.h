#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <memory>

class QLabel;
class QWidget;

// The small dark panel that shows, beside the pointer, the size of the rectangle being drawn or resized.
// Places are in screen space with y up, the panel's origin its bottom-left corner.
class RKCoordinatePanel {
public:
    RKCoordinatePanel();
    ~RKCoordinatePanel();
    RKCoordinatePanel(const RKCoordinatePanel &) = delete;
    RKCoordinatePanel &operator=(const RKCoordinatePanel &) = delete;

    // Shows "W:<width> H:<height>" with the panel's origin at the point, in front of every window.
    void displayCoordinatePanelAtPoint(QPointF point, QSizeF coordinate);
    void closeCoordinatePanel();
    QRectF frame() const;

    QWidget *rk_CoordinatePanel() const { return mPanel.get(); }
    QLabel *rk_CoordinateField() const { return mField; }

    // The height screen space is flipped by: the main screen's.
    static double screenHeight();

private:
    std::unique_ptr<QWidget> mPanel;
    QLabel *mField = nullptr;
};
