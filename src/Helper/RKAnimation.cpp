/*
 * Runs a countdown on a label as a small state machine driven by one single-shot timer. A start
 * stores the names and runs stage 0; each stage sets the timer for the next, and animationDidEnd
 * either runs that stage or tells the delegate that the countdown is over. The label is borrowed,
 * and the stages also run without one.
 */
#include "Helper/RKAnimation.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kSlideMs = 200;

void slide(QLabel *view, QRect to)
{
    // With no start value set, the slide begins wherever the label is now.
    auto *animation = new QPropertyAnimation(view, "geometry", view);
    animation->setDuration(kSlideMs);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

RKAnimation::RKAnimation(QLabel *imageView, RKAnimationDelegate *delegate)
    : mImageView(imageView), mDelegate(delegate), mTimer(new QTimer)
{
    // One label width to the left: a label at x 100, 80 wide, starts at 20, then slides to 45 and
    // 70.
    if (mImageView)
        mImageviewFrame = mImageView->geometry().translated(-mImageView->width(), 0);
    mTimer->setSingleShot(true);
    QObject::connect(mTimer, &QTimer::timeout, [this] { animationDidEnd(); });
}

RKAnimation::~RKAnimation()
{
    delete mTimer;
}

QPixmap RKAnimation::imageNamed(const QString &name, QSize size)
{
    // The first digit in the name is drawn; a name without one gives a transparent picture.
    const QRegularExpressionMatch digit = QRegularExpression(QStringLiteral("(\\d)")).match(name);
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(size.height() * 3 / 4);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, digit.hasMatch() ? digit.captured(1) : QString());
    return picture;
}

void RKAnimation::startAnimationWithImages(const QStringList &images, int)
{
    mImageList = images;
    mCounter = 0;
    mAnimationStage = 0;
    if (mImageView)
        mImageView->setGeometry(mImageviewFrame);
    animateView();
}

void RKAnimation::animateView()
{
    switch (mAnimationStage) {
    case 0:
        if (mImageView) {
            mImageView->setGeometry(mImageviewFrame);
            mImageView->hide();
            if (mCounter < mImageList.size())
                mImageView->setPixmap(imageNamed(mImageList.at(mCounter), mImageviewFrame.size()));
            mImageView->show();
            slide(mImageView, mImageviewFrame.translated(25, 0));
        }
        mAnimationStage = 1;
        // One digit takes 600 + 150 + 300 = 1050 ms. The second 200 ms slide ends while the label
        // is hidden, before the next digit resets its position.
        scheduleNext(600);
        break;
    case 1:
        if (mImageView)
            slide(mImageView, mImageviewFrame.translated(50, 0));
        mAnimationStage = 2;
        scheduleNext(150);
        break;
    default:
        if (mImageView)
            mImageView->hide();
        mAnimationStage = 0;
        ++mCounter;
        scheduleNext(300);
        break;
    }
}

void RKAnimation::scheduleNext(int milliseconds)
{
    mTimer->start(milliseconds);
}

void RKAnimation::animationDidEnd()
{
    // Three digits at most, and never past the end of the list.
    if (mCounter < std::min<qsizetype>(kDigitCount, mImageList.size()))
        animateView();
    else if (mDelegate)
        mDelegate->animationDidEnd(this);
}
