#pragma once

#include <functional>

namespace platform {

// True on the thread that runs the application's event loop.
bool isMainThread();

// Runs fn on the main thread. Without waiting it is queued and this returns at once, also when called
// on the main thread. With waiting it returns after fn has run; called on the main thread that means
// running it right here, so waiting never deadlocks the main thread on itself. (A worker that waits
// while the main thread waits for that worker still deadlocks: hand results back without waiting.)
void onMainThread(std::function<void()> fn, bool wait = false);

} // namespace platform
