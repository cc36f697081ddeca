#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>

class QLabel;
class QWidget;
class RKMagnifierView;
class RKMultipleScreenCaptureUtility;

// The two small panels that follow the pointer during a still capture: the coordinates panel (the
// pointer's position or the size being drawn, with a magnifier below) and the keyboard-tips panel. It
// decides where they stand: beside the pointer on the side away from the nearest display edge, or in a
// corner of the display, and moves the tips out of the pointer's way. Frames are in screen space (y up).
class RKCapture_PanelHandler : public QObject {
    Q_OBJECT
public:
    RKCapture_PanelHandler(); // on the program's window server
    explicit RKCapture_PanelHandler(std::shared_ptr<RKMultipleScreenCaptureUtility> screenUtility);
    ~RKCapture_PanelHandler() override;

    // The coordinates panel's height with its magnifier shown.
    static constexpr double kCoordinatesPanelHeight = 147.0;

    void setCoordinatesPanelAtLocation(QPointF location, double value, double value2, bool isSize);
    void setCoordinatesValue(double value, double value2, bool isSize);
    QString coordinatesText() const;
    void showCoordinatesPanel();
    void closeCoordinatesPanel();
    bool isCoordinatesPanelVisible() const;
    QWidget *coordinatesPanel() const { return mCoordinatesPanel; }
    QRectF coordinatesPanelFrame() const { return mCoordinatesFrame; }

    void setToolTipWithString(const QString &text);
    QString toolTipString() const;
    void setImageToToolTipWindow(const QString &imageName);
    void setToolTipForCaptureAtLocation(QPointF location);
    void showToolTipPanel();
    void closeToolTipPanel();
    bool isToolTipPanelVisible() const;
    QWidget *toolTipPanel() const { return mToolTipViewerPanel; }
    QRectF toolTipPanelFrame() const { return mToolTipFrame; }
    // Sets the tips panel's frame, its text laid out inside.
    void setToolTipPanelFrame(const QRectF &frame);
    void resetIntersectionArea();
    void setAsChildWindowForWindow(QWidget *parent, QWidget *child);
    void removeChildWindowFromParentWindow(QWidget *child, QWidget *parent);

    // 0: the tips stand in a display corner while the coordinates panel shows; else they hang on it.
    int32_t keyboardTooltipLocation() const { return mTooltipLocation; }
    void setKeyboardTooltipLocation(int32_t location) { mTooltipLocation = location; }
    // Where the coordinates panel went last: 3 right and below, 1 right and above, 2 left and below, 0 left
    // and above.
    int32_t capturePanelCoordinate() const { return mCaptuePanelCoordinate; }
    void setCapturePanelCoordinate(int32_t side) { mCaptuePanelCoordinate = side; }
    bool isPlacedAtTopLeftCorner() const { return mIsPlacedAtTopLeftCorner; }
    int32_t intersectionArea() const { return mIntersectionArea; }

    void setShowsMagnifier(bool show, bool animated);
    void showMagnifierView();
    bool isMagnifierShown() const { return mDisplayMagnifier; }
    RKMagnifierView *magnifierView() const { return mMagnifierView; }

    QRectF getDisplayRectInScreenCoordinatesForPoint(QPointF point) const;
    QRectF getBottomRectForPoint(QPointF point) const;
    QRectF getRightRectForPoint(QPointF point) const;
    QRectF getLeftRectForPoint(QPointF point) const;
    QRectF getTopRectForPoint(QPointF point) const;

    // Left and bottom edges belong to a rectangle, right and top edges do not; an empty one holds nothing.
    static bool containsPoint(const QRectF &rect, QPointF point);

private:
    void buildPanels();
    void setCoordinatesFrame(const QRectF &frame);
    void placeToolTip(const QRectF &frame, bool animate);
    void applyFrame(QWidget *window, const QRectF &frame) const;
    int32_t keyboardTipsSetting() const;
    double magnifierHeight() const;

    std::shared_ptr<RKMultipleScreenCaptureUtility> mScreenUtility;
    QWidget *mCoordinatesPanel = nullptr;
    RKMagnifierView *mMagnifierView = nullptr;
    QLabel *mCoordinatesField = nullptr;
    QWidget *mToolTipViewerPanel = nullptr;
    QLabel *mToolTipView = nullptr;
    QLabel *mTooltipField = nullptr;
    QRectF mCoordinatesFrame;
    QRectF mToolTipFrame;
    bool mToolTipIsChild = false;
    int32_t mTooltipLocation = 0;
    int32_t mCaptuePanelCoordinate = 3;
    int32_t mIntersectionArea = 0;
    bool mIsPlacedAtTopLeftCorner = false;
    bool mDisplayMagnifier = true;
};
