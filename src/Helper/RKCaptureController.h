#pragma once

#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Engine/RKUndoManager.h"
#include "Helper/RKCaptureControllerDelegate.h"
#include "Helper/RKCaptureControllerInterface.h"
#include "Helper/RKCaptureProtocol.h"
#include "Platform/WindowServer/ScreenFlash.h"

#include <QFont>
#include <QImage>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

class QLabel;
class QTimer;
class RKCapture_PanelHandler;
class RKCaptureOptionsPanel;
class RKCaptureWindowController;
class RKWindow;

// The picture of a window capture, which the controller encodes as PNG; a plain QImage under
// "CapturedImage" is encoded as TIFF.
struct RKCapturedBitmap {
    QImage image;
};
Q_DECLARE_METATYPE(RKCapturedBitmap)

// Capture ids as the requests give them.
inline const QString kRectangleCapture = QStringLiteral("1");
inline const QString kCircleCapture = QStringLiteral("2");
inline const QString kObjectCapture = QStringLiteral("3");
inline const QString kFreehandCapture = QStringLiteral("4");
inline const QString kPolygonCapture = QStringLiteral("5");
inline const QString kFullScreenCapture = QStringLiteral("6");
inline const QString kMenuCapture = QStringLiteral("7");
inline const QString kWebCamCapture = QStringLiteral("8");

// The one object of the helper through which every still capture runs: it turns a capture id into a
// capture tool (the tools are named by the "CaptureToolList" resource and made once), hands the tool the
// overlay, the undo manager and the marching-ants timer, forwards the overlay's events to it, gives the
// capture feedback (flash and click) and hands the finished pictures to its delegate. Main thread only.
class RKCaptureController : public RKCaptureControllerInterface, public RKCaptureWindowDelegate {
public:
    using ToolFactory = std::function<std::shared_ptr<RKCaptureProtocol>(RKCaptureController *controller)>;

    // The single instance, made on first use.
    static RKCaptureController *sharedController();
    ~RKCaptureController() override;
    RKCaptureController(const RKCaptureController &) = delete;
    RKCaptureController &operator=(const RKCaptureController &) = delete;

    // The tool classes the tool list may name; a name that is not here makes no tool.
    static std::shared_ptr<RKCaptureProtocol> createTool(const QString &className,
                                                         RKCaptureController *controller);
    // Reads the tool list and makes one tool per entry.
    void createCaptureTools();
    // Action id -> tool. Tests may put tools of their own here.
    QMap<QString, std::shared_ptr<RKCaptureProtocol>> &captureToolActions() { return mCaptureToolSet; }
    const QMap<QString, QString> &captureIDs() const { return mCaptureIDs; }
    RKUndoManager *getActiveUndoManager() { return &mUndoManager; }
    RKCaptureControllerDelegate *delegate() const { return mDelegate; }
    void setDelegate(RKCaptureControllerDelegate *delegate) { mDelegate = delegate; }
    RKCaptureProtocol *activeCaptureController() const { return mActiveCaptureController.get(); }
    RKMultipleScreenCaptureUtility &multipleScreenUtility() { return mMultipleScreenUtility; }

    // The panels of the capture interface.
    RKCaptureOptionsPanel *panel() const { return mPanel.get(); }
    RKCaptureOptionsPanel *fullScreenPanel() const { return mFullScreenPanel.get(); }
    RKCaptureOptionsPanel *menuCapturePanel() const { return mMenuCapturePanel.get(); }
    QLabel *menuCaptureTextField() const { return mMenuCaptureTextField; }
    const std::shared_ptr<RKCapture_PanelHandler> &getPanelHandler() const { return panelHandler; }
    void setPanelHandler(std::shared_ptr<RKCapture_PanelHandler> handler)
    {
        panelHandler = std::move(handler);
    }
    // The tips text of the capture in progress, in a tips panel of that size (its top edge stays put).
    void setKeyboardTips(const QString &tips, double width, double height);

    // Starting and ending captures.
    void captureWithId(int id) override;
    void selectCaptureTypeForID(const QString &actionId, int32_t mode);
    void exitCaptureProcess();
    void exitPendingCaptureProcess();
    // Encodes the pictures of the results (in place) and hands them to the delegate; a delegate that
    // saves them itself gets them as grabbed.
    void getCapturedImageList(QVariantList &results);
    // Window pictures as PNG, other pictures as TIFF; entries already encoded, or whose picture cannot be
    // encoded, stay as they are.
    // With shareForTheLink, the PNG and the pixels go into memory shared with the main application, which
    // the link passes as it is; unshareCapturedPictures makes plain bytes of them again.
    static void encodeCapturedPictures(QVariantList &results, bool shareForTheLink = false);
    static void unshareCapturedPictures(QVariantList &results);
    void captureDidCancelled();
    void showAllWindow();
    // Drops the capture in progress after its tool failed: the overlay goes (and with it the grabs), the
    // capture state ends and the delegate hears of a cancel.
    void abortCapture(const QString &reason);

    // The overlay of the capture in progress, made on first use.
    RKCaptureWindowController *selectionWindow();
    QList<RKWindow *> selectionWindowList();
    QList<int32_t> selectionWindowNumberList();
    RKCaptureWindowController *mActiveWindowController() const { return mActiveWindowControllerObject.get(); }
    void setMActiveWindowController(std::unique_ptr<RKCaptureWindowController> controller);

    // Drawing for the overlay views: the active tool draws, its cursor manager names the cursor.
    void drawRect(const QRectF &rect, RKSelectionView *view, platform::GraphicsContext &context) override;
    std::optional<QCursor> currentCursor() const override;
    QRectF activeCursorRectangle() const override;
    void startAnimationTimer();
    void stopAnimationTimer();
    void invalidateAnimationTimer();
    bool isAnimating() const { return mAnimationTimer != nullptr; }
    // The font and colour of the keyboard-tip texts.
    static QFont font();
    static QVariantMap drawingAttributes();

    // The delegate saves the pictures itself, as grabbed (see RKCaptureControllerDelegate).
    bool takesPicturesUnencoded() const { return mDelegate && mDelegate->takesPicturesUnencoded(); }
    bool sharesPicturesOverTheLink() const { return mDelegate && mDelegate->sharesPicturesOverTheLink(); }

    // Feedback. The flash stays on the screen for a moment; then (right away without a flash) the capture
    // goes on. The wait runs on a timer: the main thread never sleeps.
    void flashScreenForCapture(std::function<void()> then = {});
    void playClickSoundForCapture();
    // Told each time the flash is on the screen, with its frame (Qt's global coordinates); for tests.
    void setFlashObserver(std::function<void(const QRect &)> observer)
    {
        mFlashObserver = std::move(observer);
    }

    // The menu capture's hint panel.
    void animateMenuCapturePanel();
    void displayMenuCapturePanel();
    void stopMenuCapturePanelAnimation();
    void closeMenuCapturePanel();

    // From the helper's shell.
    void applicationIsHidden() override;
    void applicationIsUnhidden() override;
    bool isInTimedCaptureMode() const override;
    void ravikIsDeactive() override;
    void handleEvent(qint64 keyCode) override;
    bool mIsRavikStatusMenuOpen() const { return mStatusMenuOpen; }
    void setMIsRavikStatusMenuOpen(bool open) override { mStatusMenuOpen = open; }

    // The button actions of the capture interface.
    void capture();
    void cancel();
    void timedCapture();
    void addToSelection();
    void undoSelection();

    // The overlay's events, for the active tool.
    void mouseDown(const RKEvent &event) override;
    void rightMouseDown(const RKEvent &event) override;
    void otherMouseDown(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void rightMouseUp(const RKEvent &event) override;
    void otherMouseUp(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void scrollWheel(const RKEvent &event) override;
    void rightMouseDragged(const RKEvent &event) override;
    void otherMouseDragged(const RKEvent &event) override;
    void mouseEntered(const RKEvent &event) override;
    void mouseExited(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    void keyUp(const RKEvent &event) override;
    void flagsChanged(const RKEvent &event) override;

private:
    RKCaptureController();
    // Runs a call into the active tool; a tool that throws ends the capture instead of the program.
    void withActiveTool(const std::function<void(RKCaptureProtocol &)> &call);

    std::shared_ptr<RKCaptureProtocol> mActiveCaptureController;
    QMap<QString, std::shared_ptr<RKCaptureProtocol>> mCaptureToolSet;
    QMap<QString, QString> mCaptureIDs;
    RKUndoManager mUndoManager;
    std::unique_ptr<QTimer> mAnimationTimer;
    RKCaptureControllerDelegate *mDelegate = nullptr; // not owned
    RKMultipleScreenCaptureUtility mMultipleScreenUtility;
    bool mStatusMenuOpen = false;
    std::unique_ptr<RKCaptureWindowController> mActiveWindowControllerObject;
    std::unique_ptr<RKCaptureOptionsPanel> mPanel;
    std::unique_ptr<RKCaptureOptionsPanel> mFullScreenPanel;
    std::unique_ptr<RKCaptureOptionsPanel> mMenuCapturePanel;
    QLabel *mMenuCaptureTextField = nullptr; // in the menu-capture panel
    std::shared_ptr<RKCapture_PanelHandler> panelHandler;
    std::function<void(const QRect &)> mFlashObserver;
    std::unique_ptr<platform::ScreenFlash> mFlashWindow;
    // The context of the timers that continue a capture: they end with the controller.
    std::unique_ptr<QObject> mTimerContext;
};
