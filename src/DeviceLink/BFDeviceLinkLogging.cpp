/*
 * Defines the logging category through which the link's messages can be filtered.
 */
#include "DeviceLink/BFDeviceLinkLogging.h"

Q_LOGGING_CATEGORY(lcDeviceLink, "ravik.devicelink")
