#pragma once

#include "BFCoreAudioKit/BFCoreAudioKit.h"

// One audio device seen from one direction, with what a play-through host needs of it.
class AudioDevice {
public:
    AudioDevice() = default;
    AudioDevice(AudioDeviceID id, bool isInput) { Init(id, isInput); }

    // Reads safety offset, buffer size and format for a non-zero id; the status of the last read.
    OSStatus Init(AudioDeviceID id, bool isInput);
    // Sets the device's block size in this direction and reads it back.
    OSStatus SetBufferSize(quint32 frames);
    // Channels of the device in this direction; 0 when it has none or is gone.
    int CountChannels() const;
    // The device's name (what the user sees), cut to the buffer on a character boundary.
    char *GetName(char *buffer, quint32 size) const;
    // The device's persistent unique id; the fallback when it cannot be read.
    QString GetDeviceUID(const QString &fallback = QString(), quint32 size = 8) const;

    AudioDeviceID mID = 0;
    bool mIsInput = false;
    quint32 mSafetyOffset = 0;
    quint32 mBufferSizeFrames = 0;
    platform::audio::StreamFormat mFormat;
};

// Copies UTF-8 text into a C buffer of this size, NUL-terminated, never splitting a character.
void BFCopyUtf8Truncated(const QByteArray &text, char *buffer, quint32 size);
