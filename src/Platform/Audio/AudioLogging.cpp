/*
 * Defines the logging category that the audio streams' warnings go to.
 */
#include "Platform/Audio/AudioLogging.h"

Q_LOGGING_CATEGORY(lcAudio, "ravik.platform.audio")
