/*
 * Shows and hides the strip above the web page, and paints a search field's background from three
 * images. The controller tracks the bar through a QPointer, so after the bar is destroyed
 * elsewhere its calls do nothing and isShown() answers false.
 */
#include "Library/Views/RKScopeBarController.h"

#include "Global Declarations/QuartzUtilities.h"
#include "UI/RKRoundCorneredView.h"

#include <QPainter>

RKScopeBarController::RKScopeBarController(QWidget *webView, RKRoundCorneredView *scopeBar)
    : mWebView(webView), mScopeBar(scopeBar)
{
    if (mScopeBar)
        mScopeBar->hide();
}

RKRoundCorneredView *RKScopeBarController::makeScopeBar(QWidget *parent)
{
    auto *bar = new RKRoundCorneredView(parent);
    bar->setObjectName(QStringLiteral("browserScopeBar"));
    bar->setBackgroundColor(platform::Color::colorWithDeviceRed(0.702, 0.702, 0.702, 1.0));
    bar->setDeactiveBackgroundColor(platform::Color::colorWithDeviceRed(0.816, 0.816, 0.816, 1.0));
    // The two upper corners.
    bar->setRoundCorners(6, 4.0);
    return bar;
}

bool RKScopeBarController::isShown() const
{
    // isVisible() is also false while a parent is hidden, so a bar that was shown inside a hidden
    // window does not count.
    return mScopeBar && mScopeBar->isVisible();
}

void RKScopeBarController::displayScopeBarWithAnimation()
{
    // The page's column gives the bar its strip at the top; the page keeps the rest.
    if (mScopeBar)
        mScopeBar->show();
}

void RKScopeBarController::hideScopeBarWithAnimation()
{
    if (mScopeBar)
        mScopeBar->hide();
}

void RKBrowserSearchFieldView::paintEvent(QPaintEvent *)
{
    const bool main = window() && window()->isActiveWindow();
    const QImage left = GetCGImageNamed(main ? QStringLiteral("Left") : QStringLiteral("left_dis"));
    const QImage middle = GetCGImageNamed(main ? QStringLiteral("Middle") : QStringLiteral("middle_dis"));
    const QImage right = GetCGImageNamed(main ? QStringLiteral("Right") : QStringLiteral("Right_dis"));
    QPainter painter(this);
    // Top-down here: the strip of 31 points lies along the top of the view.
    if (main) {
        // The half-point offsets centre the thin pen on whole pixels: a view of 200 by 100 gets a
        // frame from 0.5 to 199.5 across and 31.5 to 99.5 down.
        painter.setPen(QColor::fromRgbF(0.52f, 0.52f, 0.52f));
        painter.drawRect(QRectF(0.5, 31.5, width() - 1.0, height() - 32.0));
    }
    const int lw = left.width(), rw = right.width();
    // The middle takes what the ends leave, 180 for a width of 200 with ends of 10. In a view
    // narrower than both ends this is negative, so the drawn width is clamped to 0.
    const int mw = width() - (lw + rw);
    painter.drawImage(QRect(0, 1, lw, 31), left);
    painter.drawImage(QRect(lw, 1, std::max(0, mw), 31), middle);
    painter.drawImage(QRect(lw + mw, 1, lw, 31), right);
}
