#pragma once

#include "Capture/Web/RKCaptureManager.h"
#include "Capture/Web/RKCustomWebView.h"

#include <QPointer>
#include <QVariantList>

#include <functional>
#include <memory>

class RKCommonWebSelectionHandler;
class RKCustomWebView;
class RKEvent;
class RKEventHandler;

// The capture session of one loaded page: the mode (1 page elements, 2 marked areas, 3 the whole page),
// the mode's handler with its behaviours, and the capture results built from the areas. The overlay
// hands it every event in document coordinates.
class RKWebCaptureController : public RKCaptureManager {
    Q_OBJECT

public:
    enum Mode { kNoMode = 0, kDOMMode = 1, kSelectionMode = 2, kWebPageMode = 3 };
    enum Behavior { kCursorBehavior = 1, kCoordinatePanelBehavior = 2 };
    using ResultsCallback = std::function<void(const QVariantList &results)>;

    explicit RKWebCaptureController(RKCustomWebView *webView, QObject *parent = nullptr);
    ~RKWebCaptureController() override;

    QString className() const override { return QStringLiteral("RKWebCaptureController"); }
    RKCustomWebView *webView() const { return mWebView; }
    // A document point in the page view's own coordinates.
    QPointF viewPoint(QPointF documentPoint) const;
    int getWebCaptureMode() const { return mWebCaptureMode; }
    void handleDOMObjectCapture();
    void handleSelectionCapture();
    // The whole page with its metadata ("CapturedImage" and the page's "Capture…" keys).
    void getWebPageImageWithInfo(std::function<void(const QVariantMap &info)> done);
    // One result per area, in the order they were marked; an area whose picture could not be made is
    // left out.
    void getCaptureImageWithInfo(ResultsCallback done);
    void cleanupCaptureSession();
    void setActiveHandlerForMode(int mode);
    RKCommonWebSelectionHandler *getActiveHandler() const { return mHandler.get(); }
    void addBehavior(int behaviorId);
    RKCursorController *cursorManager() const override;
    void setNeedsDisplayInRect(const QRectF &) override { setNeedsDisplay(); }

    // The overlay's events, located in document coordinates.
    void mouseDown(const RKEvent &event);
    void mouseDragged(const RKEvent &event);
    void mouseUp(const RKEvent &event);
    void mouseMoved(const RKEvent &event);
    void mouseEntered(const RKEvent &event);
    void mouseExited(const RKEvent &event);
    void keyDown(const RKEvent &event);
    void keyUp(const RKEvent &event);
    // What the handler is drawing or picking, then the areas over it.
    void drawObjects(const QRectF &rect, platform::GraphicsContext &context) const;

signals:
    // A double click inside an area: the browser captures.
    void captureRequested();

private:
    void forward(void (RKEventHandler::*operation)(const RKEvent &), const RKEvent &event);

    QPointer<RKCustomWebView> mWebView;
    int mWebCaptureMode = kNoMode;
    std::shared_ptr<RKCommonWebSelectionHandler> mHandler;
};
