#include "FuzzSupport.h"

#include "Platform/Audio/AudioFile.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::startApplication();
    return 0;
}

// A sound file given to the audio kit (a file to preview or to run through the effects): opened, then read
// to its end in blocks the way the kit reads it, one buffer per channel; it is read or refused, never a
// crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path =
        fuzzsupport::fileHolding(QStringLiteral("input.wav"), fuzzsupport::bytes(data, size));
    if (path.isEmpty())
        return 0;
    std::unique_ptr<platform::audio::AudioFile> sound = platform::audio::AudioFile::openForReading(path);
    if (!sound)
        return 0;
    const quint32 channels = sound->info().channels;
    // A file the reader takes is one the kit's buffer lists can hold.
    fuzzsupport::check(channels > 0 && channels <= platform::audio::kMaxBuffers);
    fuzzsupport::check(sound->info().sampleRate > 0);
    constexpr quint32 kBlock = 512;
    std::vector<float> samples(size_t(channels) * kBlock);
    // Far more blocks than any input of the fuzzer's size holds: a reader that never ends is a finding too.
    for (int block = 0; block < 1 << 16; ++block) {
        platform::audio::AudioBufferList list;
        list.numberBuffers = channels;
        for (quint32 c = 0; c < channels; ++c)
            list.buffers[c] = {1, quint32(kBlock * sizeof(float)), samples.data() + size_t(c) * kBlock};
        const qint64 read = sound->read(list, kBlock);
        if (read <= 0)
            return 0;
        fuzzsupport::check(read <= qint64(kBlock));
    }
    return 0;
}
