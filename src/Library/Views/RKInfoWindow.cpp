/*
 * Paints a small frameless window from one prepared picture and lets the user drag it by its
 * background. The picture holds body, title bar and title, so a change of size or title rebuilds
 * it through windowDidResize, and paintEvent merely copies it. The close button sits outside the
 * layout, on the title bar, while the content fills the layout below. Dragging is left to the
 * window system if it accepts the move, with a manual fallback kept in mGrab and mMovingByHand.
 */
#include "Library/Views/RKInfoWindow.h"

#include "Platform/Foundation/Bundle.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

const QColor RKInfoWindow::kBodyColour = QColor::fromRgbF(0.996f, 0.957f, 0.612f);
const QColor RKInfoWindow::kTitleBarColour = QColor::fromRgbF(0.996f, 0.918f, 0.236f);
const QColor RKInfoWindow::kTitleColour = QColor(0x4a, 0x3c, 0x00);

namespace {

QFont titleFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    return font;
}

// The picture is drawn at twice the button's side, 26 pixels for 13 points, to stay sharp on dense
// screens. When the SVG cannot be loaded the icon is fully transparent.
QIcon closeIcon()
{
    QSvgRenderer renderer(platform::Bundle::mainBundle().pathForResource(QStringLiteral("hud_titlebar-close"),
                                                                         QStringLiteral("svg")));
    QPixmap picture(RKInfoWindow::kCloseButtonSide * 2, RKInfoWindow::kCloseButtonSide * 2);
    picture.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&picture);
        renderer.render(&painter);
    }
    picture.setDevicePixelRatio(2.0);
    return QIcon(picture);
}

} // namespace

RKInfoWindow::RKInfoWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), mCloseButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("infoWindow"));
    // Without this the areas the picture leaves transparent would be filled with the widget's
    // background.
    setAttribute(Qt::WA_TranslucentBackground);
    mCloseButton->setObjectName(QStringLiteral("infoWindowClose"));
    mCloseButton->setAutoRaise(true);
    mCloseButton->setFocusPolicy(Qt::NoFocus);
    mCloseButton->setIcon(closeIcon());
    mCloseButton->setIconSize(QSize(kCloseButtonSide, kCloseButtonSide));
    mCloseButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 0; background: none; }"));
    mCloseButton->setGeometry(3, 3, kCloseButtonSide, kCloseButtonSide);
    connect(mCloseButton, &QToolButton::clicked, this, &QWidget::close);
    auto *layout = new QVBoxLayout(this);
    // The top margin keeps the content clear of the painted title bar, which no widget occupies
    // apart from the close button.
    layout->setContentsMargins(0, kTitleBarHeight, 0, 0);
    layout->setSpacing(0);
    // Prepares a first picture, so a paint has something to draw before any resize event arrives.
    windowDidResize();
}

void RKInfoWindow::setTitle(const QString &title)
{
    // The title is part of the prepared picture, so the picture has to be rebuilt before the
    // repaint is requested.
    setWindowTitle(title);
    windowDidResize();
    update();
}

void RKInfoWindow::setContentView(QWidget *content)
{
    // Setting the same widget again must stop here, since the next step deletes the current
    // content.
    if (content == mContent)
        return;
    delete takeContentView();
    mContent = content;
    if (content)
        layout()->addWidget(content);
    mCloseButton->raise();
}

// Hands the content back to the caller. Leaving the layout does not change the widget's parent, so
// the caller must give it a new parent or delete it; otherwise it dies with this window.
QWidget *RKInfoWindow::takeContentView()
{
    QWidget *content = mContent;
    mContent = nullptr;
    if (content)
        layout()->removeWidget(content);
    return content;
}

void RKInfoWindow::setFrame(const QRect &frame, bool display)
{
    // The flag holds just for this call. A visible window gets its resize event inside
    // setGeometry, and windowDidResize then repaints at once; a pure move brings no resize event
    // and so no forced repaint.
    mForceDisplay = display;
    setGeometry(frame);
    mForceDisplay = false;
}

QPixmap RKInfoWindow::sizedHUDBackground(QSize size) const
{
    // At least one pixel each way, because a painter cannot work on an empty pixmap.
    QPixmap picture(size.expandedTo(QSize(1, 1)));
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Corners fall on whole points.
    const int w = size.width(), h = size.height();
    painter.fillRect(QRect(0, kTitleBarHeight, w, std::max(0, h - kTitleBarHeight)), kBodyColour);
    const QRect bar(0, 0, w, kTitleBarHeight);
    painter.fillRect(bar, kTitleBarColour);
    painter.setFont(titleFont());
    const QFontMetrics metrics(painter.font());
    const int inset = (kTitleBarHeight - metrics.height()) / 2;
    // Leaving 19 points free on both sides keeps the title centred and clear of the button, which
    // ends at 3 + 13 = 16. In a window 30 wide the area's width is 30 - 38 = -8, which the elision
    // below takes as 0.
    const QRect titleArea = bar.adjusted(kTitleBarHeight, inset, -kTitleBarHeight, -inset);
    // Dark on the yellow bar: white there is hard to read.
    painter.setPen(kTitleColour);
    painter.drawText(titleArea, Qt::AlignCenter,
                     metrics.elidedText(windowTitle(), Qt::ElideRight, std::max(0, titleArea.width())));
    return picture;
}

void RKInfoWindow::windowDidResize()
{
    mBackground = sizedHUDBackground(size());
    if (mForceDisplay)
        repaint();
}

void RKInfoWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, mBackground);
}

void RKInfoWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    windowDidResize();
}

void RKInfoWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // A refused close leaves the window open, so listeners hear nothing of it.
    if (event->isAccepted())
        emit closed();
}

void RKInfoWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The window manager moves the window where it can; otherwise it follows the pointer here.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    mMovingByHand = true;
    // The offset of the pointer within the window. Pressed at (130, 105) in a window at (100, 100)
    // it is (30, 5); a pointer at (200, 150) then moves the window to (170, 145).
    mGrab = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void RKInfoWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (mMovingByHand && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - mGrab);
}

void RKInfoWindow::mouseReleaseEvent(QMouseEvent *event)
{
    mMovingByHand = false;
    QWidget::mouseReleaseEvent(event);
}
