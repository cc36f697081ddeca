/*
 * Shows a width and height in a small window that takes neither focus nor mouse input. Callers
 * give places with y up while Qt's grow downwards, so displayCoordinatePanelAtPoint and frame()
 * flip by the same primary screen height and have to stay each other's inverse. The window is
 * built once and afterwards only moved, shown and hidden.
 */
#include "Capture/RKCoordinatePanel.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QWidget>

RKCoordinatePanel::RKCoordinatePanel()
    : mPanel(std::make_unique<QWidget>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint |
                                                    Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                                                    Qt::WindowTransparentForInput))
{
    mPanel->setObjectName(QStringLiteral("CoordinatePanel"));
    mPanel->setAttribute(Qt::WA_ShowWithoutActivating);
    mPanel->setAutoFillBackground(true);
    mField = new QLabel(mPanel.get());
    mField->setObjectName(QStringLiteral("CoordinateField"));
    mField->setAlignment(Qt::AlignCenter);
    auto *layout = new QHBoxLayout(mPanel.get());
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(mField);
    // One size for every value, so the place chosen beside the pointer never depends on the text.
    const QFontMetrics metrics(mField->font());
    // The added 12 and 6 are the layout's margins: 6 on the left and right, 3 above and below.
    mPanel->setFixedSize(metrics.horizontalAdvance(QStringLiteral("W:00000 H:00000")) + 12,
                         metrics.height() + 6);
}

// Defined here because unique_ptr needs the complete QWidget to delete it.
RKCoordinatePanel::~RKCoordinatePanel() = default;

double RKCoordinatePanel::screenHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0.0;
}

void RKCoordinatePanel::displayCoordinatePanelAtPoint(QPointF point, QSizeF coordinate)
{
    mField->setText(QString::asprintf("W:%0.0f H:%0.0f", coordinate.width(), coordinate.height()));
    QPalette palette = mPanel->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0, 0, 0, 0.65f));
    palette.setColor(QPalette::WindowText, Qt::white);
    mPanel->setPalette(palette);
    mField->setPalette(palette);
    // Qt places a window by its top edge. On a screen 1080 high, a panel 22 high with its origin
    // at y 100 gets its top at 1080 - 100 - 22 = 958.
    const double top = screenHeight() - point.y() - mPanel->height();
    mPanel->move(QPointF(point.x(), top).toPoint());
    mPanel->show();
    mPanel->raise();
}

void RKCoordinatePanel::closeCoordinatePanel()
{
    mPanel->hide();
}

QRectF RKCoordinatePanel::frame() const
{
    const QRect shown = mPanel->geometry();
    return QRectF(shown.x(), screenHeight() - shown.y() - shown.height(), shown.width(), shown.height());
}
