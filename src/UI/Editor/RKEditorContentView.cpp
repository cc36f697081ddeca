/*
 * Builds the editor's container and places its parts: the scrolled canvas, the sliding property
 * bar and the centred loading picture. The bar is placed by hand, not by a layout, so its target
 * is remembered in mBarShown and every resize puts it back there. The strip it slides over stays
 * outside the scroll area.
 */
#include "UI/Editor/RKEditorContentView.h"

#include "Global Declarations/QuartzUtilities.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/RKScrollView.h"

#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>

namespace {

// The bar's stripe: a left cap, a middle stretched across and a right cap, in the inactive window's
// artwork while the window is not active.
class PropertyBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QString suffix = isActiveWindow() ? QString() : QStringLiteral("_dis");
        const QImage left = GetCGImageNamed(QStringLiteral("statusbar_lt") + suffix);
        const QImage middle = GetCGImageNamed(QStringLiteral("statusbar_mid") + suffix);
        const QImage right = GetCGImageNamed(QStringLiteral("statusbar_rt") + suffix);
        QPainter painter(this);
        // One missing picture is enough to paint the whole bar in plain grey, so a stripe is never
        // drawn in part.
        if (left.isNull() || middle.isNull() || right.isNull()) {
            painter.fillRect(rect(), QColor(58, 58, 58));
            return;
        }
        painter.drawImage(QRect(0, 0, left.width(), height()), left);
        painter.drawImage(QRect(left.width(), 0, width() - left.width() - right.width(), height()), middle);
        painter.drawImage(QRect(width() - right.width(), 0, right.width(), height()), right);
    }
};

} // namespace

RKEditorContentView::RKEditorContentView(RKEditorViewController *controller, QWidget *parent)
    : RKRoundCorneredView(parent)
{
    setBackgroundColor(platform::Color::colorWithDeviceRed(38 / 255.0, 38 / 255.0, 38 / 255.0, 1.0));
    setRoundCorners(kBottomLeftCorner | kBottomRightCorner, 4.0);
    setFillRect(bounds().adjusted(1, 1, -1, -1));
    mScrollView = new RKScrollView(this);
    mScrollView->setFrameShape(QFrame::NoFrame);
    mScrollView->setAlignment(Qt::AlignCenter);
    QPalette palette = mScrollView->palette();
    palette.setColor(QPalette::Window, RKEditorView::backgroundColor());
    mScrollView->setPalette(palette);
    mScrollView->viewport()->setAutoFillBackground(true);
    mScrollView->viewport()->setPalette(palette);
    mEditorView = new RKEditorView(controller);
    // setWidget makes the canvas a child of the viewport and hands its ownership to the scroll
    // area; the canvas finds the area again through those two parents.
    mScrollView->setWidget(mEditorView);

    mPropertybar = new PropertyBar(this);
    // A child of the bar, so it slides along with it.
    mPropertiesView = new QWidget(mPropertybar);
    mLoadingImageView = new QLabel(this);
    mLoadingImageView->setAlignment(Qt::AlignCenter);
    mLoadingImageView->hide();
    mBarAnimation = new QPropertyAnimation(mPropertybar, "geometry", this);
    // Hidden below the bottom edge until a document is shown.
    mPropertybar->setGeometry(propertyBarHiddenRect());
}

QRect RKEditorContentView::propertyBarShownRect() const
{
    return QRect(0, height() - kPropertyBarHeight, width(), kPropertyBarHeight);
}

QRect RKEditorContentView::propertyBarHiddenRect() const
{
    // In a view 400 high the shown bar starts at 371 and the hidden one at 400, where the parent
    // clips it away.
    return QRect(0, height(), width(), kPropertyBarHeight);
}

void RKEditorContentView::movePropertyBar(const QRect &to, int milliseconds)
{
    // Records the target, not the present place, so a resize in the middle of a slide still knows
    // where the bar belongs.
    mBarShown = to == propertyBarShownRect();
    mBarAnimation->stop();
    if (milliseconds <= 0) {
        mPropertybar->setGeometry(to);
        return;
    }
    mBarAnimation->setDuration(milliseconds);
    // Starting from the present geometry lets a slide that was interrupted turn back without a
    // jump.
    mBarAnimation->setStartValue(mPropertybar->geometry());
    mBarAnimation->setEndValue(to);
    mBarAnimation->start();
}

bool RKEditorContentView::isPropertyBarAnimating() const
{
    return mBarAnimation->state() == QAbstractAnimation::Running;
}

void RKEditorContentView::showLoadingImage(const QImage &image)
{
    if (image.isNull()) {
        mLoadingImageView->hide();
        mLoadingImageView->clear();
        return;
    }
    mLoadingImageView->setPixmap(QPixmap::fromImage(image));
    mLoadingImageView->resize(image.size());
    // Centring uses the label's size, so this has to follow the resize above.
    layOut();
    mLoadingImageView->show();
    mLoadingImageView->raise();
}

void RKEditorContentView::layOut()
{
    // The canvas keeps the bar's strip free, so fitting does not change when the bar comes and goes.
    mScrollView->setGeometry(0, 0, width(), std::max(0, height() - kPropertyBarHeight));
    mPropertiesView->setGeometry(mPropertybar->rect());
    const QSize picture = mLoadingImageView->size();
    mLoadingImageView->move((width() - picture.width()) / 2, (height() - picture.height()) / 2);
}

void RKEditorContentView::resizeEvent(QResizeEvent *)
{
    // A running slide would end at a rectangle worked out for the old size, so it is stopped and
    // the bar goes straight to its new place.
    mBarAnimation->stop();
    mPropertybar->setGeometry(mBarShown ? propertyBarShownRect() : propertyBarHiddenRect());
    layOut();
}
