#pragma once

namespace platform {

// Turns SIGTERM, SIGINT and SIGHUP into the application's normal quit, so that log-out and shut-down
// run the same last work as a quit from the program itself. Call once, after the application exists.
void quitOnTerminationSignals();

} // namespace platform
