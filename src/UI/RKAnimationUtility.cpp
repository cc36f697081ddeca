#include "UI/RKAnimationUtility.h"

#include <QEventLoop>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

void RKAnimationUtility::moveView(QWidget *view, const QRect &fromFrame, const QRect &toFrame,
                                  double duration, float)
{
    if (!view)
        return;
    QPointer<QWidget> target(view);
    // Qt paces animations by its own clock; the frame rate is what the display gives.
    QPropertyAnimation animation(view, "geometry");
    animation.setStartValue(fromFrame);
    animation.setEndValue(toFrame);
    animation.setDuration(std::max(0, int(duration * 1000)));
    animation.setEasingCurve(QEasingCurve::Linear);
    QEventLoop loop;
    QObject::connect(&animation, &QAbstractAnimation::finished, &loop, &QEventLoop::quit);
    QObject::connect(view, &QObject::destroyed, &loop, &QEventLoop::quit);
    animation.start();
    if (animation.state() == QAbstractAnimation::Running)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (target)
        target->setGeometry(toFrame);
}
