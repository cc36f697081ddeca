#pragma once

#include "Capture/Web/RKCaptureManager.h"
#include "Capture/Web/RKCustomWebView.h"

#include <QPointer>
#include <QVariantList>

#include <functional>
#include <memory>

class RKCommonWebSelectionHandler;
class RKCustomWebView;

// The capture session of one loaded page: the mode (1 page elements, 2 marked areas, 3 the whole page),
// the mode's handler, and the capture results built from the areas.
class RKWebCaptureController : public RKCaptureManager {
    Q_OBJECT

public:
    enum Mode { kNoMode = 0, kDOMMode = 1, kSelectionMode = 2, kWebPageMode = 3 };
    using ResultsCallback = std::function<void(const QVariantList &results)>;

    explicit RKWebCaptureController(RKCustomWebView *webView, QObject *parent = nullptr);
    ~RKWebCaptureController() override;

    RKCustomWebView *webView() const { return mWebView; }
    int getWebCaptureMode() const { return mWebCaptureMode; }
    void handleDOMObjectCapture();
    void handleSelectionCapture();
    // The whole page with its metadata ("CapturedImage" and the page's "Capture…" keys).
    void getWebPageImageWithInfo(std::function<void(const QVariantMap &info)> done);
    // One result per area, in the order they were marked; an area whose picture could not be made is
    // left out.
    void getCaptureImageWithInfo(ResultsCallback done);
    void cleanupCaptureSession();
    RKCommonWebSelectionHandler *getActiveHandler() const { return mHandler.get(); }

    // The overlay's events, in document coordinates (and the view point for the page's lookups).
    void mouseDown(const QPointF &point, const QPointF &viewPoint, int clickCount);
    void mouseDragged(const QPointF &point, const QPointF &viewPoint);
    void mouseUp(const QPointF &point, const QPointF &viewPoint);
    void mouseMoved(const QPointF &point, const QPointF &viewPoint);

signals:
    // A double click inside an area: the browser captures.
    void captureRequested();
    void pendingChanged();

private:
    void startMode(int mode);

    QPointer<RKCustomWebView> mWebView;
    int mWebCaptureMode = kNoMode;
    std::unique_ptr<RKCommonWebSelectionHandler> mHandler;
};
