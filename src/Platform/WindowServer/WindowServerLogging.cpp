/*
 * Defines the logging category that the window server's messages go to.
 */
#include "Platform/WindowServer/WindowServerLogging.h"

Q_LOGGING_CATEGORY(lcWindowServer, "ravik.windowserver")
