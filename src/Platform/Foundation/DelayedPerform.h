#pragma once

#include <functional>
#include <memory>

namespace platform {

// A pending call scheduled with performAfterDelay. Copies refer to the same call; a default
// constructed handle refers to none.
class DelayedPerform {
public:
    DelayedPerform() = default;

    // The call will not run, unless it already has. Safe from any thread and more than once.
    void cancel();
    // True until the call has run or was cancelled.
    bool isPending() const;

    explicit operator bool() const { return mState != nullptr; }

private:
    struct State;
    explicit DelayedPerform(std::shared_ptr<State> state) : mState(std::move(state)) {}
    friend DelayedPerform performAfterDelay(double delaySeconds, std::function<void()> fn);

    std::shared_ptr<State> mState;
};

// Runs fn on the main thread after the delay (seconds; 0 means on the next turn of the event loop).
DelayedPerform performAfterDelay(double delaySeconds, std::function<void()> fn);

} // namespace platform
