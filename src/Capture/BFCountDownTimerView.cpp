/*
 * Draws a one-line countdown and runs a callback when it ends. startCountDownWithCompletion sets
 * mCurrent to mMaxValue and starts the timer, tick lowers it, and paintEvent compares it with each
 * cell's value to pick the lit one. Every change of mCurrent is followed by update(), since the
 * drawing depends on it.
 */
#include "Capture/BFCountDownTimerView.h"

#include "Capture/RKTimer.h"

#include <QPainter>
#include <QPainterPath>

BFCountDownTimerView::BFCountDownTimerView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CountDownTimerView"));
}

BFCountDownTimerView::~BFCountDownTimerView() = default;

void BFCountDownTimerView::setImageNames(int counter, const QString &normal, const QString &highlighted)
{
    // Both lists grow together with empty names, so they keep the same length and a counter may be
    // set before lower ones.
    while (mNormalNames.size() <= counter) {
        mNormalNames.append(QString());
        mHighlightNames.append(QString());
    }
    mNormalNames[counter] = normal;
    mHighlightNames[counter] = highlighted;
}

void BFCountDownTimerView::setupTimerView()
{
    mCurrent = -1;
    update();
}

void BFCountDownTimerView::startCountDownWithCompletion(std::function<void()> completion)
{
    mCompletion = std::move(completion);
    mCurrent = mMaxValue;
    if (!mTimer)
        mTimer = new RKTimer(
            1000, true, [this] { tick(); }, this);
    mTimer->start();
    update();
}

// With mMaxValue 3, the ticks light 2, 1 and 0, and the fourth stops the timer. The completion is
// moved out before it runs, so it can itself set a new one.
void BFCountDownTimerView::tick()
{
    if (mCurrent > 0) {
        --mCurrent;
        update();
        return;
    }
    mTimer->invalidate();
    if (auto completion = std::move(mCompletion))
        completion();
}

void BFCountDownTimerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), mBackgroundColor);
    const int cells = mMaxValue + 1;
    // A width of 402 with four cells gives 100 each, and the 2 pixels left over at the right stay
    // background.
    const int cell = width() / std::max(1, cells);
    QFont font = painter.font();
    font.setPixelSize(std::max(10, height() / 2));
    font.setBold(true);
    painter.setFont(font);
    for (int i = 0; i < cells; ++i) {
        const int value = mMaxValue - i;
        const QRect box(i * cell, 0, cell, height());
        painter.setPen(value == mCurrent ? mHighlightColor : mNormalColor);
        painter.setBrush(Qt::NoBrush);
        if (value > 0) {
            painter.drawText(box, Qt::AlignCenter, QString::number(value));
            continue;
        }
        // The camera symbol: a body with a lens.
        const QRectF body(box.center().x() - height() * 0.35, box.center().y() - height() * 0.2,
                          height() * 0.7, height() * 0.42);
        painter.setBrush(value == mCurrent ? mHighlightColor : mNormalColor);
        painter.drawRoundedRect(body, 3, 3);
        painter.setBrush(mBackgroundColor);
        painter.drawEllipse(body.center(), body.height() * 0.3, body.height() * 0.3);
    }
}
