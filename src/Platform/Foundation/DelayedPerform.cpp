#include "Platform/Foundation/DelayedPerform.h"

#include "Platform/Foundation/MainThread.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace platform {

struct DelayedPerform::State {
    std::function<void()> fn;
    // Set once the call ran or was cancelled; whoever sets it first decides.
    std::atomic<bool> done{false};
};

void DelayedPerform::cancel()
{
    if (mState)
        mState->done = true;
}

bool DelayedPerform::isPending() const
{
    return mState && !mState->done;
}

DelayedPerform performAfterDelay(double delaySeconds, std::function<void()> fn)
{
    auto state = std::make_shared<DelayedPerform::State>();
    state->fn = std::move(fn);
    const double milliseconds = std::isnan(delaySeconds) ? 0.0 : std::max(0.0, delaySeconds * 1000.0);
    const int delay = int(std::min(std::round(milliseconds), double(std::numeric_limits<int>::max())));
    auto start = [state, delay] {
        QTimer::singleShot(delay, Qt::PreciseTimer, QCoreApplication::instance(), [state] {
            if (state->done.exchange(true))
                return;
            auto fn = std::move(state->fn);
            if (fn)
                fn();
        });
    };
    // The timer lives on the main thread so that it fires there whichever thread asked.
    if (isMainThread())
        start();
    else
        onMainThread(start, false);
    return DelayedPerform(state);
}

} // namespace platform
