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

// How much wider than its text a tip panel is.
inline constexpr double kInfoPanelOffset = 30.0;

// The small panels that follow the pointer while a recording's area or display is chosen: the tip panel,
// the tip-and-coordinate panel (tip, pointer position, magnifier) and the size panel (size, magnifier).
// It places, fills, sizes, shows and hides them as told; its users decide where they go and tell it on
// which side of the pointer they sit. Locations are a panel's top-left corner in screen space (y up).
// Main thread only.
class RKRecordingPanel : public QObject {
    Q_OBJECT
public:
    // Which coordinate display is in use.
    static constexpr int kModeNone = 0;
    static constexpr int kModeInfoAndCoordinate = 1;
    static constexpr int kModeSize = 2;
    // Heights with the magnifier shown.
    static constexpr double kInfoAndCoordinatePanelHeight = 200.0;
    static constexpr double kCoordinatePanelHeight = 147.0;

    explicit RKRecordingPanel(int recordingType); // on the program's window server
    RKRecordingPanel(int recordingType, std::shared_ptr<RKMultipleScreenCaptureUtility> screenUtility);
    ~RKRecordingPanel() override;
    RKRecordingPanel(const RKRecordingPanel &) = delete;
    RKRecordingPanel &operator=(const RKRecordingPanel &) = delete;

    int recordingType() const { return mRecordingType; }
    int recordingPanelMode() const { return mRecordingPanelMode; }
    // The side of the pointer the panel sits on: 3 below and right, 2 below and left, 1 above and right,
    // 0 above and left.
    int recordingPanelCoordinate() const { return mRecordingPanelCoordinate; }
    void setRecordingPanelCoordinate(int coordinate) { mRecordingPanelCoordinate = coordinate; }

    // The tip panel alone (shown only while the keyboard tips are on).
    void putUpInfoPanelWithString(const QString &text, QPointF location);
    void moveInfoPanelToPoint(QPointF location, bool animate);
    QRectF infoPanelFrame() const { return mInfoFrame; }
    void removeInfoPanel();
    bool isInfoPanelVisible() const;
    QString infoPanelText() const;

    // The tip-and-coordinate panel.
    void setTooltipString(const QString &text);
    void putUpInfoAndCoordinatePanelWithString(const QString &text, QPointF location, QPointF coordinate);
    void moveInfoAndCoordinatePanelToLocation(QPointF location, QPointF coordinate, bool animate);
    // The frame users place by: the size panel's in size mode, else the tip-and-coordinate panel's, taken
    // down to its coordinates and magnifier while its tip part is hidden.
    QRectF infoAndCoordiatePanelFrame() const;
    bool isInfoAndCoordinatePanelVisible() const;
    void removeInfoAndCoordinatePanel();
    QString tooltipString() const;
    QString infoAndCoordinateText() const;
    bool isTipPartShown() const;

    // The size panel.
    void putUpCoordinatePanel(QPointF location, QPointF coordinate, bool animate);
    void moveCoordinatePanelToLocation(QPointF location, QPointF coordinate, bool animate);
    bool isCoordinatePanelVisible() const;
    void removeCoordinatePanel();
    QRectF coordinatePanelFrame() const { return mCoordinateFrame; }
    QString coordinateText() const;

    // The magnifier in both coordinate panels.
    void setShowsMagnifier(bool show, bool animated);
    void setShowsMagnifier(bool show) { setShowsMagnifier(show, true); }
    void showMagnifierView();
    bool isMagnifierShown() const { return mDisplayMagnifier; }
    // The size panel's magnifier in size mode, else the tip-and-coordinate panel's.
    RKMagnifierView *magnifierView() const;

    QWidget *infoPanel() const { return mInfoPanel; }
    QWidget *infoAndCoordinatePanel() const { return mInfoAndCoordinatePanel; }
    QWidget *coordinatePanel() const { return mCoordinatePanel; }

private:
    void buildPanels();
    bool keyboardTipsShown() const;
    double textWidth(const QString &text) const;
    void setInfoFrame(const QRectF &frame);
    void setInfoAndCoordinateFrame(const QRectF &frame);
    void setCoordinateFrame(const QRectF &frame);
    QRectF visibleInfoAndCoordinateFrame() const;
    // The tip part's and the magnifier's share of the tip-and-coordinate panel.
    double infoViewHeight() const;
    double magnifierHeight(bool sizePanel) const;

    int mRecordingType = 0;
    int mRecordingPanelMode = kModeInfoAndCoordinate;
    bool mDisplayMagnifier = true;
    int mRecordingPanelCoordinate = 3;
    std::shared_ptr<RKMultipleScreenCaptureUtility> mScreenUtility;

    QWidget *mInfoPanel = nullptr;
    QLabel *mInfoField = nullptr;
    QRectF mInfoFrame;

    QWidget *mInfoAndCoordinatePanel = nullptr;
    QWidget *mInfoView = nullptr;
    QLabel *mInfoAndCoordinateField = nullptr;
    QLabel *mCoordinateAndInfoField = nullptr;
    RKMagnifierView *mInfoCoordinatePanelMagnifierView = nullptr;
    QRectF mInfoAndCoordinateFrame;

    QWidget *mCoordinatePanel = nullptr;
    QLabel *mCoordinateTextField = nullptr;
    RKMagnifierView *mMagnifierView = nullptr;
    QRectF mCoordinateFrame;
};
