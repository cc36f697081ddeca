#pragma once

#include <QtGlobal>

#include <cstdint>

namespace platform::audio {

// Results of the audio layer: 0 is success, every failure a negative code of its own.
using Status = qint32;
inline constexpr Status kNoError = 0;
inline constexpr Status kErrorInvalidProperty = -10879;
inline constexpr Status kErrorInvalidParameter = -10878;
inline constexpr Status kErrorInvalidElement = -10877;
inline constexpr Status kErrorNoConnection = -10876;
inline constexpr Status kErrorFailedInitialization = -10875;
inline constexpr Status kErrorTooManyFrames = -10874;
inline constexpr Status kErrorFormatNotSupported = -10868;
inline constexpr Status kErrorUninitialized = -10867;
inline constexpr Status kErrorInvalidScope = -10866;
inline constexpr Status kErrorCannotDoNow = -10863;
inline constexpr Status kErrorNodeNotFound = -10860;
inline constexpr Status kErrorInvalidConnection = -10861;
inline constexpr Status kErrorComponentNotFound = -2005;
inline constexpr Status kErrorDeviceNotFound = -2006;
inline constexpr Status kErrorServerUnavailable = -2007;
inline constexpr Status kErrorStreamFailed = -2008;
inline constexpr Status kErrorNotRunning = -2009;

// Four characters packed big-endian into one number, as the component and format codes are written.
constexpr quint32 fourCharCode(const char (&code)[5])
{
    return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16) |
           (quint32(quint8(code[2])) << 8) | quint32(quint8(code[3]));
}

enum Scope : quint32 { kScopeGlobal = 0, kScopeInput = 1, kScopeOutput = 2 };

// Which processing unit: a zero field matches any value of it.
struct ComponentDescription {
    quint32 componentType = 0;
    quint32 componentSubType = 0;
    quint32 componentManufacturer = 0;
    quint32 componentFlags = 0;
    quint32 componentFlagsMask = 0;
    bool operator==(const ComponentDescription &) const = default;
};

inline constexpr quint32 kFormatLinearPCM = fourCharCode("lpcm");
inline constexpr quint32 kFormatFlagIsFloat = 1u << 0;
inline constexpr quint32 kFormatFlagIsPacked = 1u << 3;
inline constexpr quint32 kFormatFlagIsNonInterleaved = 1u << 5;
// 32-bit float, packed, one channel per buffer: the one sample format every unit here works in.
inline constexpr quint32 kCanonicalFormatFlags =
    kFormatFlagIsFloat | kFormatFlagIsPacked | kFormatFlagIsNonInterleaved;

// A stream's format; a format id of 0 means "not set".
struct StreamFormat {
    double sampleRate = 0;
    quint32 formatId = 0;
    quint32 formatFlags = 0;
    quint32 bytesPerPacket = 0;
    quint32 framesPerPacket = 0;
    quint32 bytesPerFrame = 0;
    quint32 channelsPerFrame = 0;
    quint32 bitsPerChannel = 0;
    quint32 reserved = 0;
    bool operator==(const StreamFormat &) const = default;
};

// Non-interleaved 32-bit float at this rate and channel count.
StreamFormat canonicalFormat(double sampleRate, quint32 channels);
bool isCanonical(const StreamFormat &format);

struct AudioBuffer {
    quint32 numberChannels = 1;
    quint32 dataByteSize = 0;
    void *data = nullptr;
};

// A list of buffers of fixed capacity, so that lists never need memory on an audio thread.
inline constexpr quint32 kMaxBuffers = 32;
struct AudioBufferList {
    quint32 numberBuffers = 0;
    AudioBuffer buffers[kMaxBuffers];
};

inline constexpr quint32 kTimeStampSampleTimeValid = 1u << 0;
inline constexpr quint32 kTimeStampHostTimeValid = 1u << 1;
inline constexpr quint32 kTimeStampRateScalarValid = 1u << 2;

struct AudioTimeStamp {
    double sampleTime = 0;
    quint64 hostTime = 0;    // nanoseconds of the monotonic clock
    double rateScalar = 1.0; // the device's actual rate against its nominal one
    quint32 flags = 0;
};

inline constexpr quint32 kRenderPreRender = 1u << 2;
inline constexpr quint32 kRenderPostRender = 1u << 3;
inline constexpr quint32 kRenderPostRenderError = 1u << 8;

// A render callback or render notification; runs on the audio thread of the device that pulls.
using RenderCallback = Status (*)(void *context, quint32 *flags, const AudioTimeStamp *timeStamp, quint32 bus,
                                  quint32 frames, AudioBufferList *data);

inline constexpr quint32 kParameterEventImmediate = 1;
inline constexpr quint32 kParameterEventRamped = 2;
struct ParameterEvent {
    quint32 scope = kScopeGlobal;
    quint32 element = 0;
    quint32 parameter = 0;
    quint32 eventType = kParameterEventImmediate;
    qint32 bufferOffset = 0;
    quint32 durationInFrames = 0;
    float value = 0; // the immediate value, or the ramp's end value
};

// Nanoseconds of the monotonic clock; safe on audio threads.
quint64 hostTimeNow();

} // namespace platform::audio
