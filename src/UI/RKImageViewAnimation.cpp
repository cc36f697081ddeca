/*
 * Shows pictures on a label as a QTimeLine passes set marks. Each value reaches progressed(),
 * which hands the marks passed to reachedMark().
 */
#include "UI/RKImageViewAnimation.h"

#include <QLabel>
#include <QPixmap>

// The duration is in seconds; 0.0004 would round down to 0 ms, so at least 1 is used.
RKImageViewAnimation::RKImageViewAnimation(QLabel *view, double duration, QObject *parent)
    : QObject(parent), mView(view), mTimeLine(std::max(1, int(duration * 1000)))
{
    mTimeLine.setEasingCurve(QEasingCurve::Linear);
    mTimeLine.setUpdateInterval(10);
    connect(&mTimeLine, &QTimeLine::valueChanged, this, &RKImageViewAnimation::progressed);
    // The last marks are reached at the end at the latest.
    connect(&mTimeLine, &QTimeLine::finished, this, [this] { progressed(1.0); });
}

void RKImageViewAnimation::setAnimationProgressMarks(const QList<double> &marks, const QList<QImage> &images)
{
    mImages = images;
    mMarks = marks;
    mCounter = 0;
    mNextMark = 0;
}

void RKImageViewAnimation::startAnimation()
{
    mCounter = 0;
    mNextMark = 0;
    mTimeLine.stop();
    mTimeLine.setCurrentTime(0);
    mTimeLine.start();
}

void RKImageViewAnimation::stopAnimation()
{
    mTimeLine.stop();
}

void RKImageViewAnimation::progressed(double value)
{
    // One timer step can pass several marks: with 0.2 and 0.25 pending, a value of 0.3 reaches
    // both in order.
    while (mNextMark < mMarks.size() && mMarks[mNextMark] <= value)
        reachedMark(mMarks[mNextMark++]);
}

void RKImageViewAnimation::reachedMark(double mark)
{
    // More marks than pictures: the extra marks show nothing new.
    if (mCounter < quint64(mImages.size()) && mView)
        mView->setPixmap(QPixmap::fromImage(mImages[qsizetype(mCounter)]));
    // The delegate hears of marks without a picture too.
    if (mDelegate)
        mDelegate->didReachProgressMark(this, mark);
    ++mCounter;
}
