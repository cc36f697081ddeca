#include "Capture/Web/RKWebCaptureController.h"

#include "Capture/Web/RKCustomWebView.h"
#include "Capture/Web/RKWebSelectionHandlers.h"

RKWebCaptureController::RKWebCaptureController(RKCustomWebView *webView, QObject *parent)
    : RKCaptureManager(parent), mWebView(webView)
{
}

RKWebCaptureController::~RKWebCaptureController() = default;

void RKWebCaptureController::startMode(int mode)
{
    mWebCaptureMode = mode;
    if (mode == kDOMMode)
        mHandler = std::make_unique<RKDOMSelectionHandler>(*this);
    else if (mode == kSelectionMode)
        mHandler = std::make_unique<RKWebSelectionHandler>(*this);
    else
        mHandler.reset();
}

void RKWebCaptureController::handleDOMObjectCapture()
{
    startMode(kDOMMode);
}

void RKWebCaptureController::handleSelectionCapture()
{
    startMode(kSelectionMode);
}

void RKWebCaptureController::cleanupCaptureSession()
{
    clearPreviosSession();
    if (mHandler)
        mHandler->cleanup();
    mHandler.reset();
    mWebCaptureMode = kNoMode;
    emit pendingChanged();
}

void RKWebCaptureController::getWebPageImageWithInfo(std::function<void(const QVariantMap &)> done)
{
    startMode(kWebPageMode);
    if (!mWebView)
        return done({});
    QPointer<RKCustomWebView> view = mWebView;
    view->getWebPageMetaData([view, done](const QVariantMap &meta) {
        if (!view)
            return done({});
        view->getCapturedImage([meta, done](const QImage &image) {
            QVariantMap info = meta;
            if (!image.isNull())
                info.insert(QStringLiteral("CapturedImage"), image);
            done(info);
        });
    });
}

void RKWebCaptureController::getCaptureImageWithInfo(ResultsCallback done)
{
    if (!mWebView)
        return done({});
    const QList<RKWebCaptureArea> areas = selectedObjects();
    const float scale = float(mWebView->devicePixelRatioF());
    QPointer<RKCustomWebView> view = mWebView;
    view->getWebPageMetaData([view, areas, scale, done](const QVariantMap &meta) {
        auto results = std::make_shared<QVariantList>();
        // One area after the other; each answer holds the step to the next.
        auto next = std::make_shared<std::function<void(int)>>();
        const std::weak_ptr<std::function<void(int)>> weakNext = next;
        *next = [view, areas, scale, done, meta, results, weakNext](int index) {
            const auto step = weakNext.lock();
            if (!view || !step || index >= areas.size())
                return done(*results);
            view->getCapturedImageInRect(
                areas[index].rect, [areas, index, scale, meta, results, step](const QImage &image) {
                    if (!image.isNull()) {
                        QVariantMap entry{{QStringLiteral("CapturedImage"), image},
                                          {QStringLiteral("ImageScale"), scale}};
                        QVariantMap info = areas[index].info;
                        if (info.isEmpty()) {
                            info = meta;
                        } else if (meta.contains(QStringLiteral("CaptureDescription"))) {
                            info.insert(QStringLiteral("CaptureDescription"),
                                        meta.value(QStringLiteral("CaptureDescription")));
                        }
                        for (auto it = info.cbegin(); it != info.cend(); ++it)
                            entry.insert(it.key(), it.value());
                        results->append(entry);
                    }
                    (*step)(index + 1);
                });
        };
        (*next)(0);
    });
}

void RKWebCaptureController::mouseDown(const QPointF &point, const QPointF &viewPoint, int clickCount)
{
    if (!mHandler)
        return;
    mHandler->mouseDown(point, viewPoint);
    if (clickCount == 2 && mHandler->isMouseDownInSelectedArea(point))
        emit captureRequested();
}

void RKWebCaptureController::mouseDragged(const QPointF &point, const QPointF &viewPoint)
{
    if (mHandler)
        mHandler->mouseDragged(point, viewPoint);
}

void RKWebCaptureController::mouseUp(const QPointF &point, const QPointF &viewPoint)
{
    if (mHandler)
        mHandler->mouseUp(point, viewPoint);
}

void RKWebCaptureController::mouseMoved(const QPointF &point, const QPointF &viewPoint)
{
    if (mHandler)
        mHandler->mouseMoved(point, viewPoint);
}
