#pragma once

#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Engine/RKCursorController.h"
#include "Helper/RKCaptureCommandPanel.h"
#include "Helper/RKCaptureModeBase.h"
#include "Helper/RKCaptureProtocol.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QRectF>
#include <QVariantMap>
#include <array>
#include <cstdint>
#include <memory>

class RKCaptureController;
class RKCaptureShapeObject;
class RKPictureDraft;

// The full-screen capture. With one display it captures that display at once; with several it lays the
// dimmed overlay over all of them, lights up the display under the pointer, lets the user choose displays
// by clicking them (a chosen one shows a close box that takes it back; Command-Z undoes) and captures the
// chosen displays into one picture laid out as the displays are arranged, transparent in the gaps.
class RKFullScreenCapture : public RKCaptureProtocol,
                            public RKCaptureModeBase,
                            public RKCursorControllerOwner,
                            public RKCaptureCommandPanelDatasource,
                            public RKCaptureCommandPanelDelegte {
public:
    explicit RKFullScreenCapture(RKCaptureController *controller);
    ~RKFullScreenCapture() override;

    // The capture tool.
    void performCaptureForMode(int32_t mode) override;
    void resetProcess() override;
    void drawObjects(const QRectF &rect, RKSelectionView *view, platform::GraphicsContext &context) override;
    void doActualCapture() override { capture(); }
    void hidingRavik() override {}
    void unhidingRavik() override {}
    bool isTimedCapture() const override { return false; }
    bool answers(Operation operation) const override;
    void cancel() override;
    void capture() override;
    void timedCapture() override {}
    void undoCaptureSelection() override;
    void resetCaptureProcess() override;
    RKCursorController *cursorManager() override { return &mCursorController; }
    QRectF cursorRectangle() const override { return {}; }
    int32_t captureMode() const override { return 6; }
    void triggerMouseMovedEvent() override;
    QString className() const override { return QStringLiteral("RKFullScreenCapture"); }

    void mouseMoved(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;

    void performMainDisplayCapture();
    void performMultipleDisplayCapture();
    void addScreen(uint32_t displayID);
    void removeScreenWithID(uint32_t displayID);
    void createAndAddScreenWithID(uint32_t displayID);
    // The highlight of a display: a capture shape on the display's frame that clears the dimming.
    void createShapeObjectForScreenWithID(uint32_t displayID);
    // The style every display's highlight is given.
    static QVariantMap propertiesDict();
    // Whether a point of the overlay (screen space) lies on a chosen display.
    bool hitTestOnSelectedArea(QPointF point) const;
    void doInitialSettings();
    void showInfoPanelAtLocation(QPointF location);
    // The command panel, centred on the display.
    void resetPoistionRelativeTo(uint32_t displayID);
    RKCaptureCommandPanel *captureCommandPanel() const { return mCaptureCommandPanel.get(); }
    // As the command panel's data source and delegate.
    qsizetype objectContainerCount() const override { return mDisplayIndexesToCapture.size(); }
    void performCapture() override;
    void performTimedCapture() override {}
    void showCameraCursor();
    void closeInfoPanelAndResetCursor();
    void showAppWindow();

    const QList<uint32_t> &objectContainer() const { return mDisplayIndexesToCapture; }
    const QMap<QString, std::shared_ptr<RKCaptureShapeObject>> &captureScreens() const
    {
        return mCaptureScreens;
    }
    const std::shared_ptr<RKCaptureShapeObject> &pendingObject() const { return mPendingObject; }
    int64_t currentDisplayId() const { return mCurrentDisplayId; }
    RKMultipleScreenCaptureUtility &multipleScreenUtilityObject() { return mMultipleScreenUtility; }
    QRectF unionRect() const { return mUnionRect; }

    // As the owner of its cursor controller.
    RKAnnotationList getSelectedObjects() const override { return {}; }
    void getToolCursor() override {}
    QWidget *getView() const override;

private:
    // After the flash: the pause before the grab, drafting the picture meanwhile, then the grab.
    void grabAfterPause();
    void grabAndDeliver(const std::shared_ptr<RKPictureDraft> &draft);
    void redraw();
    void drawDisplayShape(RKCaptureShapeObject &shape, RKSelectionView *view,
                          platform::GraphicsContext &context);
    std::shared_ptr<RKCaptureShapeObject> shapeOfDisplay(uint32_t displayID) const;
    // The displays a capture grabs now (the main display when none is chosen), and their rectangle.
    QList<uint32_t> displaysToCapture() const;
    QRectF captureRect(const QList<uint32_t> &displays) const;
    // The display's frame on the overlay: screen space (display space, inset, on the older systems).
    QRectF displayRect(uint32_t displayID) const;
    QPointF mouseLocation(const RKEvent &event) const;
    void emptySelection();
    void endCaptureState();

    RKCaptureController *mController; // not owned: it owns the tool
    QList<uint32_t> mDisplayIndexesToCapture;
    QMap<QString, std::shared_ptr<RKCaptureShapeObject>> mCaptureScreens;
    std::shared_ptr<RKCaptureShapeObject> mPendingObject;
    int64_t mCurrentDisplayId = -1;
    std::array<uint32_t, 8> mOnlineDisplayList{};
    QRectF mUnionRect;
    RKCursorController mCursorController;
    RKMultipleScreenCaptureUtility mMultipleScreenUtility;
    std::unique_ptr<RKCaptureCommandPanel> mCaptureCommandPanel;
    // The pause before the grab runs on this object's timer: a cancel (or the tool's end) drops it.
    std::unique_ptr<QObject> mPauseContext = std::make_unique<QObject>();
};
