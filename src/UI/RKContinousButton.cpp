#include "UI/RKContinousButton.h"

RKContinousButton::RKContinousButton(QWidget *parent) : QPushButton(parent)
{
    setAutoRepeat(true);
    connect(this, &QAbstractButton::clicked, this, &RKContinousButton::action);
}

void RKContinousButton::mousePressEvent(QMouseEvent *event)
{
    // Each repeat also sends a press of its own, so a press is known here, not by that signal.
    mIsPeriodicFired = false;
    QPushButton::mousePressEvent(event);
}

void RKContinousButton::action()
{
    // Each repeat arrives while the button is still down; the release arrives with it up.
    if (isDown()) {
        mIsPeriodicFired = true;
        if (mTarget)
            mTarget->actionWithType(kRepeatAction, this);
        return;
    }
    if (!mIsPeriodicFired && mTarget)
        mTarget->actionWithType(kClickAction, this);
}
