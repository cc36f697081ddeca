#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class RKCustomWebView;
class RKWebCaptureController;

// The dimmed layer over the page while elements are picked or areas marked: it lies exactly over the
// page view, shows the marked areas undimmed, follows the page's scrolling, turns mouse positions into
// document coordinates for the capture controller and passes the wheel on to the page.
class RKWebTransparentView : public QWidget {
    Q_OBJECT

public:
    explicit RKWebTransparentView(QWidget *parent = nullptr);

    void setWebView(RKCustomWebView *webView);
    void setDelegate(RKWebCaptureController *controller);
    void setColor(const QColor &color) { mBgColor = color; }
    // A point of this view in the page's document, and back.
    QPointF documentPoint(const QPointF &viewPoint) const;
    QPointF viewPoint(const QPointF &documentPoint) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QPointer<RKCustomWebView> mWebView;
    QPointer<RKWebCaptureController> mDelegate;
    QColor mBgColor = QColor(0, 0, 0, 128);
};
