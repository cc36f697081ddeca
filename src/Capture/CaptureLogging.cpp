/*
 * Defines the logging category that the capture code writes to.
 */
#include "Capture/CaptureLogging.h"

Q_LOGGING_CATEGORY(lcCapture, "ravik.capture")
