/*
 * Runs the file processor and the file preview on WAV files written to a temporary folder.
 * writeSource makes the input and readAll decodes a result into one vector per channel, so that
 * input and output can be compared sample by sample. A processor comes from initWithInputFile,
 * which gives a null pointer when a file or the unit chain is unusable; startProcessing then does
 * the work and calls its block before it returns. A preview is constructed even on failure and
 * reports that through lastStatus.
 */
#include "BFCoreAudioKit/BFAudioFileProcessor.h"
#include "BFCoreAudioKit/BFAudioFilePreview.h"
#include "BFCoreAudioKit/BFAudioUnitFactory.h"

#include "Platform/Audio/AudioFile.h"

#include "support/Tone.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace platform::audio;

namespace {

// A stereo file of a ramp on the left and a tone on the right, in exact 32-bit float samples.
QString writeSource(const QTemporaryDir &folder, qint64 frames,
                    const QString &codec = QStringLiteral("pcm_f32le"))
{
    const QString path = folder.filePath(QStringLiteral("source.wav"));
    AudioFile::Info info;
    info.sampleRate = 48000;
    info.channels = 2;
    info.containerName = QStringLiteral("wav");
    info.codecName = codec;
    auto file = AudioFile::createForWriting(path, info);
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    EXPECT_TRUE(file);
    std::vector<float> left(frames), right(frames);
    testsupport::Tone tone;
    for (qint64 i = 0; i < frames; ++i) {
        // Each frame gets its own value, so a dropped or shifted frame shows up: with 1000 frames,
        // frame 250 holds 0.25 and the last one 0.999.
        left[i] = float(i) / float(frames);
        right[i] = tone.next();
    }
    AudioBufferList data;
    // One mono buffer per channel, not interleaved. The sizes are in bytes, so 1000 frames make
    // 4000 per buffer, and the pointers stay valid only while the two vectors live.
    data.numberBuffers = 2;
    data.buffers[0] = {1, quint32(frames * sizeof(float)), left.data()};
    data.buffers[1] = {1, quint32(frames * sizeof(float)), right.data()};
    EXPECT_EQ(file->write(data, quint32(frames)), kNoError);
    // Closed before the path is handed out, so that the caller opens a finished file.
    EXPECT_EQ(file->close(), kNoError);
    return path;
}

// Reads in blocks of 300 frames until a read gives 0 or less: 1000 frames come as 300, 300, 300
// and 100. A read error ends the loop just as the end of the file does, so callers have to check
// the length. A file that does not open gives no channels.
std::vector<std::vector<float>> readAll(const QString &path)
{
    auto file = AudioFile::openForReading(path);
    EXPECT_TRUE(file);
    std::vector<std::vector<float>> channels(file ? file->info().channels : 0);
    if (!file)
        return channels;
    // One allocation shared by the channels, with channel c starting at c * 300; for stereo the
    // right channel begins at float 300 of 600.
    std::vector<float> block(file->info().channels * 300);
    for (;;) {
        AudioBufferList data;
        data.numberBuffers = file->info().channels;
        for (quint32 c = 0; c < data.numberBuffers; ++c)
            data.buffers[c] = {1, 300 * sizeof(float), block.data() + c * 300};
        const qint64 read = file->read(data, 300);
        if (read <= 0)
            break;
        // Only the frames just read are appended. After a last read of 100, the other 200 places
        // still hold samples of the block before.
        for (quint32 c = 0; c < data.numberBuffers; ++c)
            channels[c].insert(channels[c].end(), block.begin() + c * 300, block.begin() + c * 300 + read);
    }
    return channels;
}

TEST(BFAudioFileProcessor, ProcessesAWholeFileIntoOneOfTheSameFormat)
{
    QTemporaryDir folder;
    const QString source = writeSource(folder, 1000);
    const QUrl output = QUrl::fromLocalFile(folder.filePath(QStringLiteral("out.wav")));
    auto processor = BFAudioFileProcessor::initWithInputFile(QUrl::fromLocalFile(source), output, {});
    ASSERT_TRUE(processor);
    // Starts at a value other than 0, so a block that is never called cannot pass for success.
    int calls = 0, status = -1;
    QUrl reported;
    processor->startProcessing([&](int result, const QUrl &url) {
        ++calls;
        status = result;
        reported = url;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reported, output);
    // Exactly the frames of the input, unchanged, in the same container and codec.
    const auto in = readAll(source);
    const auto out = readAll(output.toLocalFile());
    // The sizes are asserted because the loops below index up to these bounds.
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0].size(), 1000u);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 1000; ++i)
            ASSERT_EQ(out[c][i], in[c][i]) << c << " " << i;
    EXPECT_EQ(AudioFile::openForReading(output.toLocalFile())->info().codecName, QStringLiteral("pcm_f32le"));
}

TEST(BFAudioFileProcessor, ACancelBeforeTheStartWritesNothingAndClosesBothFiles)
{
    QTemporaryDir folder;
    const QString source = writeSource(folder, 1000);
    const QUrl output = QUrl::fromLocalFile(folder.filePath(QStringLiteral("out.wav")));
    auto processor = BFAudioFileProcessor::initWithInputFile(QUrl::fromLocalFile(source), output, {});
    ASSERT_TRUE(processor);
    // The stop request must survive the start: startProcessing may not reset it, or the 1000
    // frames would be written.
    processor->cancelProcessing();
    EXPECT_TRUE(processor->shouldStopFileProcessing());
    int status = -1;
    processor->startProcessing([&](int result, const QUrl &) { status = result; });
    // A cancelled run is reported with the success status, so a caller has to ask
    // shouldStopFileProcessing to tell the two apart.
    EXPECT_EQ(status, 0);
    // Closed: the file is complete and readable, with no frames.
    auto written = AudioFile::openForReading(output.toLocalFile());
    // Must hold before the next line, where readAll would return no channels and index 0 would be
    // out of range.
    ASSERT_TRUE(written);
    EXPECT_TRUE(readAll(output.toLocalFile())[0].empty());
}

TEST(BFAudioFileProcessor, RefusesWhatItCannotOpenOrBuild)
{
    QTemporaryDir folder;
    const QString source = writeSource(folder, 100);
    QFile junk(folder.filePath(QStringLiteral("junk.wav")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The name ends in .wav, so the refusal has to come from the content.
    junk.write("not audio at all");
    junk.close();
    const QUrl output = QUrl::fromLocalFile(folder.filePath(QStringLiteral("out.wav")));
    EXPECT_FALSE(BFAudioFileProcessor::initWithInputFile(QUrl::fromLocalFile(junk.fileName()), output, {}));
    EXPECT_FALSE(BFAudioFileProcessor::initWithInputFile(
        QUrl::fromLocalFile(folder.filePath(QStringLiteral("missing.wav"))), output, {}));
    // The source is readable here, so the refusal comes from the chain: the reverb component does
    // not exist on this system. The test keeps ownership and passes a plain pointer.
    std::unique_ptr<BFAudioUnit> reverb(getReverbUnit());
    EXPECT_FALSE(
        BFAudioFileProcessor::initWithInputFile(QUrl::fromLocalFile(source), output, {reverb.get()}));
}

TEST(BFAudioFilePreview, WithoutAFilePlayerThePreviewNeverPlays)
{
    QTemporaryDir folder;
    const QString source = writeSource(folder, 100);
    std::unique_ptr<BFAudioUnit> player(getFilePlayerUnit()), output(getDefaultSystemUnit());
    BFAudioFilePreview preview(QUrl::fromLocalFile(source), {player.get(), output.get()});
    EXPECT_NE(preview.lastStatus(), kNoError);
    std::vector<EBFPReviewState> ended;
    // The start is refused, yet its block is kept: stopPreview below still calls it with the
    // stopped state, while the state until then remains not started.
    EXPECT_NE(preview.startPreview([&](EBFPReviewState state) { ended.push_back(state); }), kNoError);
    EXPECT_EQ(preview.state(), kBFPreviewNotStarted);
    preview.stopPreview();
    EXPECT_EQ(ended, std::vector<EBFPReviewState>{kBFPreviewStopped});
    preview.stopPreview(); // the block is called once
    EXPECT_EQ(ended.size(), 1u);

    BFAudioFilePreview missing(QUrl::fromLocalFile(folder.filePath(QStringLiteral("missing.wav"))), {});
    EXPECT_NE(missing.lastStatus(), kNoError);
}

} // namespace
