#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class RKCustomWebView;
class RKWebCaptureController;

// The dimmed layer over the page while elements are picked or areas marked: it lies exactly over the
// page view, shows the marked areas undimmed, follows the page's scrolling, hands the mouse and the keys
// to the capture controller in document coordinates and passes the wheel on to the page.
class RKWebTransparentView : public QWidget {
    Q_OBJECT

public:
    explicit RKWebTransparentView(QWidget *parent = nullptr);

    void setWebView(RKCustomWebView *webView);
    void setDelegate(RKWebCaptureController *controller);
    void setColor(const QColor &color) { mBgColor = color; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // From this view's points to the page's document.
    QTransform toDocument() const;

private:
    QPointer<RKCustomWebView> mWebView;
    QPointer<RKWebCaptureController> mDelegate;
    QColor mBgColor = QColor(0, 0, 0, 128);
};
