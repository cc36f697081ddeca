#pragma once

#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Engine/RKCursorController.h"
#include "Helper/RKCaptureProtocol.h"
#include "Platform/Graphics/BezierPath.h"

#include <QImage>
#include <QMap>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class RKCaptureController;

namespace platform {
class InputMonitor;
}

// The key of the highlighted menu title among the menu rectangles.
inline const QString kMenuTitleKey = QStringLiteral("key");

// Photographs the menus open on the screen: every open menu window as one picture whose outline is the
// union of their rectangles, transparent elsewhere. The hot key arrives while the menu holds the input;
// the tool then freezes a picture of all displays, lays the overlay over it with the menus outlined, and a
// click inside the outline, Return or Enter takes the picture from the frozen one (Escape gives up).
class RKMenuCapture : public RKCaptureProtocol, public RKCursorControllerOwner {
public:
    explicit RKMenuCapture(RKCaptureController *controller);
    ~RKMenuCapture() override;

    // The capture tool.
    void performCaptureForMode(int32_t mode) override;
    void continueCapture() override;
    void executeAction() override;
    void resetProcess() override;
    void resetCaptureProcess() override;
    void drawObjects(const QRectF &rect, RKSelectionView *view, platform::GraphicsContext &context) override;
    void doActualCapture() override;
    void hidingRavik() override {}
    void unhidingRavik() override {}
    bool isTimedCapture() const override { return false; }
    bool answers(Operation operation) const override;
    void cancel() override;
    void capture() override;
    void undoCaptureSelection() override { undoHighlighting(); }
    void marchingAntAnimation() override { setPhaseValue(); }
    void getCaptureToolCursor() override { getToolCursor(); }
    RKCursorController *cursorManager() override { return &mCursorManager; }
    QRectF cursorRectangle() const override;
    int32_t captureMode() const override { return 7; }
    QString className() const override { return QStringLiteral("RKMenuCapture"); }

    void mouseDown(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;

    // The steps.
    void detectMenuWindows();
    void captureMenu();
    void doInitialSettings();
    void resetMenuCapture();
    void undoHighlighting();
    void setPhaseValue();
    QImage getbackgroundImageOfSize(const QRectF &unionRect) const;

    // Menu window number (or the title key) -> its rectangle, in screen space.
    const QMap<QString, QRectF> &menuDict() const { return mMenuDict; }
    const std::optional<platform::BezierPath> &bezierPath() const { return mShapePath; }
    void setPath(const std::optional<platform::BezierPath> &path) { mShapePath = path; }
    const QImage &backgroundImage() const { return mBackgroundImage; }
    void setBackgroundImage(const QImage &image) { mBackgroundImage = image; }
    int32_t captureState() const { return mState; }
    void setCaptureState(int32_t state) { mState = state; }
    double phase() const { return mPhase; }
    const RKMultipleScreenCaptureUtility &multipleScreenUtilityObject() const
    {
        return mMultipleScreenUtility;
    }

    // As the owner of its cursor controller.
    RKAnnotationList getSelectedObjects() const override { return {}; }
    void getToolCursor() override;
    QWidget *getView() const override;
    std::optional<QCursor> cursor() const override;

private:
    QRectF menuUnion() const;
    void redisplay();
    // While armed, nothing of the helper's holds the keyboard: Escape is heard among everyone's keys and
    // gives the capture up, so that what was hidden for it comes back.
    void listenForEscapeWhileArmed();
    void stopListeningForEscape();

    RKCaptureController *mController; // not owned: it owns the tool
    QMap<QString, QRectF> mMenuDict;
    std::optional<platform::BezierPath> mShapePath;
    QImage mBackgroundImage;
    int32_t mState = 0;
    double mPhase = 0.0;
    RKCursorController mCursorManager;
    RKMultipleScreenCaptureUtility mMultipleScreenUtility;
    QPointF mMenuOrigin;
    std::unique_ptr<platform::InputMonitor> mArmedKeys;
};
