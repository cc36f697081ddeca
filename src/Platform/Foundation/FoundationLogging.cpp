#include "Platform/Foundation/FoundationLogging.h"

Q_LOGGING_CATEGORY(lcFoundation, "ravik.platform.foundation")
