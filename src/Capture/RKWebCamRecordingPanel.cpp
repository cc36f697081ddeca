/*
 * Draws a rounded tinted strip whose visibility is an opacity animation run by show(), with the
 * wanted state in mShown and the running fade in mFade. The pointer entering shows it; leaving
 * clears the hover flag and calls the owner's callback, which decides about hiding.
 */
#include "Capture/RKWebCamRecordingPanel.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace {
constexpr int kFadeMilliseconds = 250;
constexpr qreal kCornerRadius = 4;
} // namespace

RKWebCamRecordingPanel::RKWebCamRecordingPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RecordPanel"));
    setMouseTracking(true);
    setTintColor(QColor::fromRgbF(0, 0, 0, 0.4));
    mOpacity = new QGraphicsOpacityEffect(this);
    mOpacity->setOpacity(0);
    setGraphicsEffect(mOpacity);
    QWidget::hide();
}

void RKWebCamRecordingPanel::setTintColor(const QColor &color)
{
    mTintColor = color;
    update();
}

void RKWebCamRecordingPanel::show(bool shown)
{
    if (shown == mShown)
        return;
    mShown = shown;
    // Stopping the old fade also deletes it, as it was started with DeleteWhenStopped. The new one
    // has no start value, so it sets out from the opacity reached, say 0.4.
    if (mFade)
        mFade->stop();
    auto *fade = new QPropertyAnimation(mOpacity, "opacity", this);
    fade->setDuration(kFadeMilliseconds);
    fade->setEndValue(shown ? 1.0 : 0.0);
    if (shown) {
        QWidget::show();
        raise();
    } else {
        connect(fade, &QPropertyAnimation::finished, this, [this] {
            // If the panel was asked back in before this ran, it must stay visible.
            if (!mShown)
                QWidget::hide();
        });
    }
    mFade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void RKWebCamRecordingPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, mTintColor);
}

void RKWebCamRecordingPanel::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    mHover = true;
    show(true);
}

void RKWebCamRecordingPanel::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    mHover = false;
    if (mExited)
        mExited();
}
