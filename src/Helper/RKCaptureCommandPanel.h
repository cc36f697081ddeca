#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <memory>

class QPushButton;
class QTimer;
class QWidget;
class RKCaptureShapeObject;
class RKMultipleScreenCaptureUtility;

// What the command panel reads of its capture tool: how many areas or displays are chosen.
class RKCaptureCommandPanelDatasource {
public:
    virtual ~RKCaptureCommandPanelDatasource() = default;
    virtual qsizetype objectContainerCount() const = 0;
};

// What the command panel's buttons ask of its capture tool.
class RKCaptureCommandPanelDelegte {
public:
    virtual ~RKCaptureCommandPanelDelegte() = default;
    virtual void performCapture() = 0;
    virtual void performTimedCapture() = 0;
};

// The small floating panel with the Capture and Timed capture buttons beside what the user chose: centred
// on the display in full-screen capture (type 0), at the bottom-right corner of the active area in area
// capture (type 1). It fades in and out; a close with fading orders the panel out half a second later,
// unless it is shown again before. Frames are in screen space (y up).
class RKCaptureCommandPanel : public QObject {
    Q_OBJECT
public:
    RKCaptureCommandPanel();
    ~RKCaptureCommandPanel() override;

    static constexpr int kFadeOutMilliseconds = 500;

    uint64_t commandPanelType() const { return mCommandPanelType; }
    void setCommandPanelType(uint64_t type) { mCommandPanelType = type; }
    const RKMultipleScreenCaptureUtility *screenUtility() const { return mScreenUtility; }
    void setScreenUtility(const RKMultipleScreenCaptureUtility *utility) { mScreenUtility = utility; }
    RKCaptureCommandPanelDelegte *delegate() const { return mDelegate; }
    void setDelegate(RKCaptureCommandPanelDelegte *delegate) { mDelegate = delegate; }
    RKCaptureCommandPanelDatasource *datasource() const { return mDatasource; }
    void setDatasource(RKCaptureCommandPanelDatasource *datasource) { mDatasource = datasource; }
    uint32_t cachedDisplayId() const { return mCachedDisplayId; }
    std::shared_ptr<RKCaptureShapeObject> cachedCaptureAreaObject() const { return mCachedCaptureAreaObject; }

    void showOnDisplay(uint32_t displayID, bool animated);
    void showOnCaptureAreaObject(const std::shared_ptr<RKCaptureShapeObject> &area, bool animated);
    void showFullScreenCommandPanelAnimated(bool animated);
    void showSelectionCaptureCommandPanelAnimated(bool animated);
    void closeAnimated(bool animated);
    void closeFullScreenCommandPanelAnimated(bool animated);
    void closeSelectionCaptureCommandPanelAnimated(bool animated);

    // Whether a screen point lies on the panel's last frame, shown or not.
    bool containsPoint(QPointF point) const;
    // Clicks the button at a screen point of the shown panel, for a click that the overlay's hold on the
    // pointer kept from the panel; answers whether there was one.
    bool clickAt(QPointF point);
    uint32_t windowNumber() const;
    QWidget *window() const;
    QRectF frame() const;
    bool isVisible() const;

    // The buttons' actions.
    void capture();
    void timedCapture();

    QPushButton *fullScreenCaptureButton() const { return mFullScreenCaptureButton; }
    QPushButton *captureButton() const { return mCaptureButton; }
    QPushButton *timedCaptureButton() const { return mTimedCapture; }
    QWidget *fullScreenView() const { return mFullScreenView; }
    QWidget *selectionCaptureView() const { return mSelectionCaptureView; }

private:
    void loadFullScreenPanel();
    void loadSelectionPanel();
    void setFrameOrigin(QWidget *window, QPointF origin);
    void orderFront(QWidget *window);
    QRectF panelFrame(QWidget *window) const;

    uint64_t mCommandPanelType = 0;
    const RKMultipleScreenCaptureUtility *mScreenUtility = nullptr; // not owned
    RKCaptureCommandPanelDelegte *mDelegate = nullptr;              // not owned
    RKCaptureCommandPanelDatasource *mDatasource = nullptr;         // not owned
    uint32_t mCachedDisplayId = 0;
    std::shared_ptr<RKCaptureShapeObject> mCachedCaptureAreaObject;

    QWidget *mFullScreenCommandPanel = nullptr;
    QWidget *mSelectionCommandPanel = nullptr;
    QWidget *mFullScreenView = nullptr;
    QWidget *mSelectionCaptureView = nullptr;
    QPushButton *mFullScreenCaptureButton = nullptr;
    QPushButton *mCaptureButton = nullptr;
    QPushButton *mTimedCapture = nullptr;
    QTimer *mFullScreenOrderOut = nullptr;
    QTimer *mSelectionOrderOut = nullptr;
    QRectF mFullScreenFrame;
    QRectF mSelectionFrame;
};
