/*
 * Keeps the state of the overlay tool with which areas and windows are chosen and then turned into
 * pictures. The chosen objects sit in one container that drawing, capturing and remembering all
 * read. A repaint enters through drawObjects, which takes the window list and the display frames
 * once and shares them with its helpers through the mPass fields. doActualCapture walks the same
 * container and hands the pictures to the capture controller. One area can outlive the session in
 * the user defaults: rememberSelection writes it, and recallSelection adds it again once the mode
 * is set and the area creator exists.
 */
#pragma once

#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKMarchingAntsBehavior.h"
#include "Helper/RKCaptureCommandPanel.h"
#include "Helper/RKCaptureMode.h"
#include "Helper/RKCaptureModeBase.h"
#include "Helper/RKCaptureObjectDataSource.h"
#include "Helper/RKCaptureProtocol.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>

class RKBaseEventHandler;
class RKCaptureController;
class RKCapturePropertiesHandler;
class RKCaptureSelectionHandler;
class RKCaptureShapeCreator;
class RKCaptureShapeObject;
class RKCapture_PanelHandler;
class RKMultipleScreenCapture;
class RKTimedCaptureMode;
class RKUndoManager;
class RKWindowShapeObjectCreator;

// The user default that says the window-capture hint has been shown to its end.
inline const QString kObjectCaptureHintShown = QStringLiteral("kObjectCapture");
// Holds the encoded properties of one area, not of a window. The area's capture mode is also
// stored, under a key of its own, yet recallSelection works the mode out from the shape type
// inside this data.
inline const QString kPreviousSelectedShapeInfo = QStringLiteral("PreviousSelectedShapeInfo");

// The capture tool of rectangle, ellipse, polygon and freehand areas and of windows (capture ids 1 to 5).
// The user draws areas on the overlay, adjusts them with knobs, removes them with their close box, or with
// Option (or capture id 3) picks whole windows; Return, a double click inside an area, the command panel or
// the end of a countdown takes one picture per chosen object, Escape gives up. It is a small editor of its
// own: the chosen objects, a handler stack with a selection handler and an area or window creator, undo
// in the capture controller's undo manager, and the data-source answers its handlers ask for. Everything
// is in screen space (y up), as the overlay's events are.
class RKSelectCaptureController : public RKCaptureProtocol,
                                  public RKCaptureModeBase,
                                  public RKCaptureObjectDataSource,
                                  public RKCursorControllerOwner,
                                  public RKCaptureModeDelegate,
                                  public RKCaptureCommandPanelDelegte,
                                  public RKCaptureCommandPanelDatasource,
                                  public RKMarchingAntsBehaviorProtocol {
public:
    explicit RKSelectCaptureController(RKCaptureController *controller);
    // Two members are unique_ptr to classes that are only declared in this header,
    // RKCapturePropertiesHandler and RKTimedCaptureMode. The destructor therefore has to be
    // defined where both classes are complete; defaulting it here would not compile.
    ~RKSelectCaptureController() override;

    QString className() const override { return QStringLiteral("RKSelectCaptureController"); }

    // The capture tool.
    void performCaptureForMode(int32_t mode) override;
    void cancel() override;
    void resetProcess() override;
    // Two inherited names lead to one body, here as in performCapture and timedCapture, so a
    // change to the action is made in one place.
    void resetCaptureProcess() override { resetProcess(); }
    void capture() override;
    void performCapture() override { capture(); }
    void didTriggerCapture() override;
    void performTimedCapture() override;
    void timedCapture() override { performTimedCapture(); }
    void undoCaptureSelection() override;
    void handleEvent(int64_t keyCode) override;
    void hidingRavik() override;
    void unhidingRavik() override;
    // The pointer itself is the flag: a countdown counts as running for as long as
    // activeCaptureMode holds an object, even if its timer has already fired.
    bool isTimedCapture() const override { return activeCaptureMode != nullptr; }
    bool answers(Operation operation) const override;
    int32_t captureMode() const override { return mCaptureMode; }
    void triggerMouseMovedEvent() override;
    void resolutionChanged();
    RKCursorController *cursorManager() override { return mCursorManager.get(); }
    // Reads the objects that are in the container at the time of the call, so it has to run before
    // the session clears them.
    void doActualCapture() override;
    // The entry point of a repaint. Its helpers read the mPass fields that it fills first, so a
    // new drawing step belongs inside this call and not beside it.
    void drawObjects(const QRectF &rect, RKSelectionView *view, platform::GraphicsContext &context) override;
    std::optional<QCursor> currentCursor() const override;
    QRectF activeCursorRectangle() const override;

    // The overlay's events.
    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void mouseMoved(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    void keyUp(const RKEvent &event) override;
    void flagsChanged(const RKEvent &event) override;

    // Modes and handlers.
    uint32_t captureSelectionType() const { return mCaptureSelectionType; }
    void updateCaptureMode(int32_t mode);
    void enableWindowCaptureMode(bool enable);
    void enableSelectionCaptureMode(bool enable);
    void updateCaptureObjectStyleForCaptureSelectionMode();
    static int32_t shapeTypeForCaptureMode(int32_t mode);
    // rememberSelection stores this mode, and recallSelection compares it with mCaptureMode. A
    // shape type has to map to the mode that draws it, or a remembered area would be forgotten at
    // the next recall.
    static int32_t captureModeForShapeType(int32_t shapeType);
    bool shouldEnableMouseMovement(const RKEvent &event) const;
    std::shared_ptr<RKCaptureShapeObject> captureShapeObjectUnderMousePoint(QPointF point,
                                                                            int32_t objectType) const;

    // Capturing and remembering.
    QVariantMap captureSelectedArea(const std::shared_ptr<RKCaptureShapeObject> &object, bool cursor,
                                    const RKMultipleScreenCapture &grabber) const;
    // An object without an outline gives an empty map, which makes doActualCapture leave the
    // window out. captureSelectedArea differs: its map holds a picture in every case, if need be a
    // transparent one.
    QVariantMap captureWindowObject(const std::shared_ptr<RKCaptureShapeObject> &object, bool cursor,
                                    const RKMultipleScreenCapture &grabber) const;
    // Leaves either one area stored or none: with the setting off, or with no area among the
    // chosen objects, what an earlier session stored is removed.
    void rememberSelection();
    void forgetSelection();
    // Call it after mCaptureMode is set and the area creator has been made. Called earlier, it
    // finds no match and removes the stored area instead of bringing it back.
    void recallSelection();

    // Drawing.
    void blackoutScreen(bool blackout);
    bool shoulEnableCrossHairLines() const;
    // Marks for repaint the strip between the old and the new place of each crosshair line, so
    // that a pointer move need not repaint all displays.
    void crossHairlinesOptimization();
    bool isCaptureSessionWindow(uint32_t windowNumber) const;
    // The on-screen windows above a window, front to back, desktop elements left out.
    QList<platform::WindowInfo> windowListAboveTheCurrentWindow(uint32_t windowNumber) const;
    // The one-unit strip last marked for the horizontal line, without the extra margin for dense
    // displays. It is a zero rectangle until crossHairlinesOptimization has first run.
    QRectF previousHorizontalRect() const { return mPrevHorizontalRect; }
    QRectF previousVerticalRect() const { return mPrevVerticalRect; }

    // Active object, panels, cursor and magnifier.
    void setActiveCaptureObject(const std::shared_ptr<RKCaptureShapeObject> &object, bool animated);
    std::shared_ptr<RKCaptureShapeObject> activeCaptureObject() const { return mActiveCaptureObject; }
    void handleMouseEvent(const RKEvent &event);
    bool handleCloseEvent(const RKEvent &event, const std::shared_ptr<RKCaptureShapeObject> &object);
    void showCaptureInfoPanelAtLocation(QPointF location, bool isSize,
                                        const std::shared_ptr<RKDrawableObject> &object);
    void setupCaptureInfoPanels();
    void closeCaptureInfoPanel();
    void setHelpPanelInfo();
    QString tooltipString();
    void closeHelpPanel();
    void objectCaptureInfoPanelEnable();
    bool isObjectCaptureInfoPanelEnabled() const;
    void setToolCursorForMouseLocation(QPointF point);
    bool isMagnifierSupported() const;
    bool isMagnifierSupportEnabled() const;
    void enableMagnifierSupport();
    void disableMagnifierSupport();
    void setShowsMagnifier(bool show, bool animated);
    void magnifyPoint(QPointF point);
    QPointF modifiedMagnifierPoint(QPointF point) const;
    RKCaptureCommandPanel *captureCommandPanel() const { return mCaptureCommandPanel.get(); }
    RKCapture_PanelHandler *panelHandler() const { return mPanelHandler.get(); }

    // Data source of the handlers, the command panel, the marching ants and the cursor controller.
    QWidget *getView() const override;
    std::shared_ptr<RKBaseLayer> layerForKey(const QString &key) override;
    std::shared_ptr<RKBaseLayer> viewLayer() override { return layerForKey(kAnnotationLayer); }
    RKAnnotationList objectContainer() const override;
    RKAnnotationList getAnnotations() const override { return objectContainer(); }
    RKAnnotationList getSelectedObjects() const override;
    // The selected objects are the ones to animate, so a change of selection also changes what the
    // marching ants are given.
    RKAnnotationList getAnimatingObjects() const override { return getSelectedObjects(); }
    qsizetype objectContainerCount() const override { return objectContainer().size(); }
    void addObject(const std::shared_ptr<RKDrawableObject> &object) override;
    // The map is dropped: an object is added the same way with or without it.
    void addObject(const std::shared_ptr<RKDrawableObject> &object, const QVariantMap &) override
    {
        addObject(object);
    }
    void removeObject(const std::shared_ptr<RKDrawableObject> &object) override;
    void setSelection(const std::shared_ptr<RKDrawableObject> &object) override;
    void addToSelection(const std::shared_ptr<RKDrawableObject> &object) override;
    bool isBaseSelectionDataSource() const override { return true; }
    std::shared_ptr<RKUndoManager> getActiveUndoManager() const override;
    // The const twin of the accessor above. Both hand out the same cursor controller, which stays
    // owned by this tool.
    RKCursorController *cursorManager() const override { return mCursorManager.get(); }
    RKEventManager *getEventManager() const override { return mEventManager.get(); }
    // The overlay is not zoomed, so one unit of an object is one unit on the screen.
    double zoomFactor() const override { return 1.0; }
    bool canCreateObject(const std::shared_ptr<RKDrawableObject> &object) const override;
    std::optional<bool> acceptDragInitiation(const RKEvent &) const override { return true; }
    // The pointer leads to a member, so it is valid only while this tool lives, and the caller
    // must not delete it.
    const RKMultipleScreenCaptureUtility *multipleScreenUtilityObject() const override
    {
        return &mMultipleScreenUtility;
    }
    void getToolCursor() override {}
    std::optional<QCursor> cursor() const override;

    // For tests and the overlay.
    QPointF mouseLocation() const { return mMousePoint; }
    std::shared_ptr<RKEventHandler> activeEventHandler() const { return mActiveEventHandler; }
    std::shared_ptr<RKCaptureSelectionHandler> selectionHandler() const { return mSelectionHandler; }
    std::shared_ptr<RKCaptureShapeCreator> captureShapeCreator() const { return mCaptureShapeCreator; }
    std::shared_ptr<RKWindowShapeObjectCreator> windowObjectCreator() const { return mWindowObjectCreator; }
    RKCapturePropertiesHandler *creatorPropertyHandler() const { return mCreatorPropertyHandler.get(); }

private:
    // Sessions and handlers.
    void createEventHandlers();
    // Window picking (1) or area drawing (2) switched on, or its handlers dropped.
    void switchCaptureSelectionType(uint32_t type, bool enable);
    void prepareEventStack();
    void cleanupEventStack();
    void deleteEventHandlers();
    void cleanupEventHandlers();
    void willCaptureSessionEnd();
    void didCaptureSessionEnd();
    void cancelCaptureProcess();
    void cleanupEventHandlerUI();
    void removeSelectionWindow();
    void exitCaptureActionMode();
    void handleMarchingAntsAnimation();
    bool checkIfWindowWithIdIsSelected(uint32_t windowID) const;
    std::shared_ptr<RKEventHandler> currentHandler() const;
    std::shared_ptr<RKEventHandler> keyEventReceiver() const;
    bool isCreator(const std::shared_ptr<RKEventHandler> &handler) const;
    std::shared_ptr<RKDrawableObject> pendingObjectOf(const std::shared_ptr<RKEventHandler> &handler) const;
    QPointF locationForEvent(const RKEvent &event) const;
    QPointF convertPointToGlobalCoordinates(QPointF point) const;
    void updateCursor(QPointF point);
    // These windows belong to the session itself. Drawing skips them when it works out what covers
    // a chosen window; otherwise they would count as covering it.
    QList<uint32_t> excludedWindowNumbers() const;
    // Drawing.
    void drawWindowObjectsInDirtyRect(const QRectF &rect, RKSelectionView *view,
                                      platform::GraphicsContext &context);
    void drawWindowObject(const std::shared_ptr<RKCaptureShapeObject> &object, const QRectF &rect,
                          RKSelectionView *view, platform::GraphicsContext &context);
    void drawSelectedAreaObjectsInDirtyRect(const QRectF &rect, RKSelectionView *view,
                                            platform::GraphicsContext &context);
    void drawCaptureObject(const std::shared_ptr<RKDrawableObject> &object, const QRectF &rect,
                           RKSelectionView *view, platform::GraphicsContext &context);
    void strokeCrosshairLines(platform::GraphicsContext &context);
    QLineF horizontalCrosshair() const;
    QRectF passUnionDisplayRect() const;
    QLineF verticalCrosshair() const;

    RKCaptureController *mController; // not owned: it owns the tool
    // The order matters to rememberSelection, which takes the last area in the container, and to
    // drawing, which lets later objects of the same kind paint over earlier ones.
    std::unique_ptr<RKAnnotationsContainer> mObjectContainer;
    // Modes 4 and 5 have no crosshair, and only modes 1 and 2 repaint it strip by strip. A
    // remembered area comes back only under the mode that fits its shape.
    int32_t mCaptureMode = 1;
    // The value 1 turns the crosshair off, whatever the capture mode is.
    uint32_t mCaptureSelectionType = 2;
    std::unique_ptr<RKCapturePropertiesHandler> mCreatorPropertyHandler;
    std::shared_ptr<RKCaptureSelectionHandler> mSelectionHandler;
    // While this is null no area can be rebuilt, and recallSelection forgets the stored one.
    std::shared_ptr<RKCaptureShapeCreator> mCaptureShapeCreator;
    // Being set is enough to make a drawing pass list the windows, even with none chosen yet,
    // because its pending window may have to be drawn.
    std::shared_ptr<RKWindowShapeObjectCreator> mWindowObjectCreator;
    // Compared with mWindowObjectCreator while drawing: if they are the same object, the pending
    // shape is drawn as a window, otherwise as an area.
    std::shared_ptr<RKEventHandler> mActiveEventHandler;
    std::unique_ptr<RKEventManager> mEventManager;
    std::unique_ptr<RKCursorController> mCursorManager;
    std::shared_ptr<RKBaseLayer> mOverlayLayer;
    RKMultipleScreenCaptureUtility mMultipleScreenUtility;
    // Both crosshair lines and the strips marked for repaint come from this point, so it has to be
    // up to date before either is worked out.
    QPointF mMousePoint;
    QRectF mPrevHorizontalRect{0, 0, 0, 0};
    QRectF mPrevVerticalRect{0, 0, 0, 0};
    std::unique_ptr<RKTimedCaptureMode> activeCaptureMode;
    std::unique_ptr<RKCaptureCommandPanel> mCaptureCommandPanel;
    std::shared_ptr<RKCapture_PanelHandler> mPanelHandler;
    std::unique_ptr<RKMarchingAntsBehavior> marchingAntsBehavior;
    // While set, it hides the crosshair, except when it is a window and the pointer is not on its
    // close button.
    std::shared_ptr<RKCaptureShapeObject> mActiveCaptureObject;
    bool isObjectCaptureHelpDisplayed = false;
    bool isObjectCaptureInfoDisplayed = false;
    bool isAppHidden = false;
    bool mMouseEventsDisabled = false;
    bool mPressOnCommandPanel = false; // the button went down on the command panel
    // During a drawing pass: the window list and the session's own windows, taken once.
    std::optional<QList<platform::WindowInfo>> mPassWindows;
    // Refilled only by a pass that lists windows, and kept afterwards. A pass without chosen or
    // pending windows does not read it.
    QList<uint32_t> mPassExcludedWindows;
    // Its height turns window bounds, which have y down, into the overlay's space with y up.
    QRectF mPassMainDisplayFrame;
    // Counts only while mPassWindows is engaged; passUnionDisplayRect makes that choice.
    QRectF mPassUnionDisplayRect;
};
