#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimeLine>

class QLabel;
class RKImageViewAnimation;

// Told as the animation passes each of its marks.
class RKImageViewAnimationDelegate {
public:
    virtual ~RKImageViewAnimationDelegate() = default;
    virtual void didReachProgressMark(RKImageViewAnimation *animation, double mark) = 0;
};

// Steps an image view through pictures at progress marks of a timed, even run: at each mark the next
// picture is shown. Runs on the main thread's timers.
class RKImageViewAnimation : public QObject {
    Q_OBJECT

public:
    RKImageViewAnimation(QLabel *view, double duration, QObject *parent = nullptr);

    // One picture per mark (marks between 0 and 1, in order); the counter starts again at the first.
    void setAnimationProgressMarks(const QList<double> &marks, const QList<QImage> &images);
    void setAnimationDelegate(RKImageViewAnimationDelegate *delegate) { mDelegate = delegate; }
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return mTimeLine.state() == QTimeLine::Running; }
    quint64 counter() const { return mCounter; }

private:
    void progressed(double value);
    void reachedMark(double mark);

    QPointer<QLabel> mView;
    QList<QImage> mImages;
    QList<double> mMarks;
    quint64 mCounter = 0;
    qsizetype mNextMark = 0;
    RKImageViewAnimationDelegate *mDelegate = nullptr;
    QTimeLine mTimeLine;
};
