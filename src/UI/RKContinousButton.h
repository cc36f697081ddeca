#pragma once

#include <QPushButton>
#include <cstdint>

class RKContinousButton;

// The owner of a repeat button.
class RKContinousButtonTarget {
public:
    virtual ~RKContinousButtonTarget() = default;
    // Type 0 for each repeat while the button is held, type 1 for a short click.
    virtual void actionWithType(int32_t type, RKContinousButton *sender) = 0;
};

// A button that, held, repeats its action as type-0 messages and, clicked briefly, sends one type-1
// message; a held button sends nothing more on its release. Delay and interval are the button's
// auto-repeat settings.
class RKContinousButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr int32_t kRepeatAction = 0;
    static constexpr int32_t kClickAction = 1;

    explicit RKContinousButton(QWidget *parent = nullptr);

    void setTarget(RKContinousButtonTarget *target) { mTarget = target; }
    RKContinousButtonTarget *target() const { return mTarget; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void action();

    RKContinousButtonTarget *mTarget = nullptr;
    bool mIsPeriodicFired = false;
};
