#pragma once

#include <QPixmap>
#include <QRect>
#include <QStringList>

#include <functional>

class QLabel;
class QTimer;

class RKAnimation;

// Told once when the countdown has shown its digits.
class RKAnimationDelegate {
public:
    virtual ~RKAnimationDelegate() = default;
    virtual void animationDidEnd(RKAnimation *animation) = 0;
};

// The three-two-one before a recording: each digit slides in from the left, pauses, slides a little
// further and fades. Main thread only.
class RKAnimation {
public:
    static constexpr int kDigitCount = 3;

    RKAnimation(QLabel *imageView, RKAnimationDelegate *delegate);
    ~RKAnimation();
    RKAnimation(const RKAnimation &) = delete;
    RKAnimation &operator=(const RKAnimation &) = delete;

    // The duration does not change the timing; the list may hold more images than are shown.
    void startAnimationWithImages(const QStringList &images, int duration);
    void animateView();
    // The stage timer's action.
    void animationDidEnd();
    int counter() const { return mCounter; }
    // The picture of a countdown image by its name ("record_ani_3.png" shows a 3).
    static QPixmap imageNamed(const QString &name, QSize size);

private:
    void scheduleNext(int milliseconds);

    QLabel *mImageView = nullptr;
    int mCounter = 0;
    int mAnimationStage = 0;
    RKAnimationDelegate *mDelegate = nullptr;
    QStringList mImageList;
    QRect mImageviewFrame;
    QTimer *mTimer = nullptr;
};
