/*
 * Builds and checks the layer's common sample format and reads the clock behind its time stamps.
 */
#include "Platform/Audio/AudioTypes.h"

#include <time.h>

namespace platform::audio {

StreamFormat canonicalFormat(double sampleRate, quint32 channels)
{
    StreamFormat format;
    format.sampleRate = sampleRate;
    format.formatId = kFormatLinearPCM;
    format.formatFlags = kCanonicalFormatFlags;
    format.bytesPerPacket = sizeof(float);
    format.framesPerPacket = 1;
    // One sample, whatever the channel count, since each channel has its own buffer.
    format.bytesPerFrame = sizeof(float);
    format.channelsPerFrame = channels;
    format.bitsPerChannel = 32;
    return format;
}

// The channel limit is the capacity of an AudioBufferList; the byte counts are not checked.
bool isCanonical(const StreamFormat &format)
{
    return format.formatId == kFormatLinearPCM && (format.formatFlags & kFormatFlagIsFloat) &&
           (format.formatFlags & kFormatFlagIsNonInterleaved) && format.bitsPerChannel == 32 &&
           format.channelsPerFrame > 0 && format.channelsPerFrame <= kMaxBuffers && format.sampleRate > 0;
}

quint64 hostTimeNow()
{
    timespec now{};
    // Unaffected by wall-clock changes, so differences between readings are usable.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint64(now.tv_sec) * 1000000000ull + quint64(now.tv_nsec);
}

} // namespace platform::audio
