/*
 * Defines the logging category that the helper's messages are written under.
 */
#include "Helper/HelperLogging.h"

Q_LOGGING_CATEGORY(lcHelper, "ravik.helper")
