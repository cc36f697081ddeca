/*
 * Defines the logging category under which the link's warnings are written.
 */
#include "Platform/IPC/IpcLogging.h"

Q_LOGGING_CATEGORY(lcIpc, "ravik.ipc")
