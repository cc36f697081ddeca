#include "Platform/System/SystemLogging.h"

Q_LOGGING_CATEGORY(lcPlatformSystem, "ravik.platform.system")
