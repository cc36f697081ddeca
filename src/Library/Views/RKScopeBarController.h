#pragma once

#include <QPointer>
#include <QWidget>

class RKRoundCorneredView;

// The bar that slides in above the in-app browser's page while page elements are picked or areas are
// marked: it takes its strip from the top of the page, and gives it back when it goes.
class RKScopeBarController {
public:
    // The bar lies in the page's column above the page, hidden until shown.
    RKScopeBarController(QWidget *webView, RKRoundCorneredView *scopeBar);

    static RKRoundCorneredView *makeScopeBar(QWidget *parent = nullptr);
    void displayScopeBarWithAnimation();
    void hideScopeBarWithAnimation();
    bool isShown() const;

private:
    QPointer<QWidget> mWebView;
    QPointer<QWidget> mScopeBar;
};

// A search field's background of three pictures: its left end, a stretched middle and its right end;
// the pictures of an inactive window when the window is not the one in front.
class RKBrowserSearchFieldView : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
