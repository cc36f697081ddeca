#pragma once

#include <functional>

namespace platform {

// Turns SIGTERM, SIGINT and SIGHUP into the application's normal quit, so that log-out and shut-down
// run the same last work as a quit from the program itself. Call once, after the application exists.
void quitOnTerminationSignals();
// The same, with the program's own way of quitting: the handler runs on the main thread, from the event
// loop, once per signal.
void quitOnTerminationSignals(std::function<void()> quit);

} // namespace platform
