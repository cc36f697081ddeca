// A recording made with the real helper program on a desktop and a sound server of the test's own, driven
// the way the main application and the user drive it: the request over the link, the area dragged out
// with the mouse, Return, and the stop over the link.
#include "Helper/HelperProgramFixture.h"

#include "Platform/Media/MovieFile.h"

#include "BFCoreAudioKit/KitFixture.h"

#include "support/PulseDaemon.h"
#include "support/XvfbServer.h"

#include <QFileInfo>

namespace O = RKCaptureProcessOwner;

namespace {

constexpr int kReturnKey = 36; // X key codes of the evdev keyboard
constexpr int kEscapeKey = 9;

class RecordingProgram : public HelperProgram {
protected:
    void SetUp() override
    {
        // The sound server first: it points this process's runtime folder at its own, which the link's
        // fixture then replaces by the folder of the test's names.
        ASSERT_TRUE(
            mDaemon.start({{QStringLiteral("RavikDevice"), QStringLiteral("RavikDevice"), 48000, 2},
                           {QStringLiteral("Speakers"), QStringLiteral("Built-in Output"), 44100, 2}}))
            << mDaemon.error().toStdString();
        ASSERT_FALSE(
            mDaemon.pactl({QStringLiteral("set-default-sink"), QStringLiteral("Speakers")}).isNull());
        mX = testsupport::XvfbServer::start({QSize(800, 600), true});
        ASSERT_TRUE(mX);
        HelperProgram::SetUp();
        ASSERT_TRUE(mFolder.isValid());
        const QString package = mFolder.filePath(QStringLiteral("Library/Temp/TEMP.ravik"));
        mRecording = {{QStringLiteral("PackageLoaction "), mFolder.filePath(QStringLiteral("Library"))},
                      {QStringLiteral("kRecordFPS"), 20},
                      {QStringLiteral("RecordDocumentPath"), package},
                      {QStringLiteral("RecordFilePath"), package + QStringLiteral("/Original/TEMP.mov")},
                      {QStringLiteral("RecordingCodecForLion"), QStringLiteral("avc1")},
                      {QStringLiteral("RavikRecordingAssistantValues"),
                       QVariantMap{{QStringLiteral("RecordAudio"), 1},
                                   {QStringLiteral("RecordSystemAudio"), 1},
                                   {QStringLiteral("CaptureMouseCursor"), 1}}}};
        mHelper = startHelper(mX->displayName());
        mLink = connectToHelper();
        ASSERT_TRUE(mLink);
        // The helper connects back to the main application, as at its start.
        ASSERT_TRUE(mLink->call(P::parentAppDidLaunch).ok);
    }
    void dragArea(QPoint from, QPoint to) { HelperProgram::dragArea(*mX, from, to); }
    void press(int key)
    {
        mX->pressKey(key, true);
        mX->pressKey(key, false);
        mX->sync();
    }
    bool ownerHeard(const QString &operation, int timeoutMs = 20000)
    {
        return testsupport::spinUntil([&] { return !owner.callsOf(operation).isEmpty(); }, timeoutMs);
    }

    testsupport::PulseDaemon mDaemon;
    std::unique_ptr<testsupport::XvfbServer> mX;
    QTemporaryDir mFolder;
    QVariantMap mRecording;
    QProcess *mHelper = nullptr;
    std::shared_ptr<platform::IpcConnection> mLink;
};

} // namespace

TEST_F(RecordingProgram, AnAreaDraggedOutAdjustedWithItsKnobsAndStartedWithReturnBecomesAMovieOfIt)
{
    // Listeners on both outputs' monitors, which the recording's sources are: a null output with nobody
    // listening hands out its sound in long stretches, and a new listener waits for the next.
    const std::shared_ptr<platform::audio::SoundServer> server = platform::audio::SoundServer::shared();
    ASSERT_TRUE(server);
    MonitorRecorder loopback(server, QStringLiteral("RavikDevice"), 48000);
    MonitorRecorder speakers(server, QStringLiteral("Speakers"), 44100);
    ASSERT_TRUE(mLink->call(P::startRecordingWithId, {9, mRecording}).ok);
    ASSERT_TRUE(ownerHeard(O::recordingDidEnterBlockingMode));
    // The overlay holds the pointer once it is up; the area is dragged out on it, then its lower-left
    // corner knob is dragged further out and the whole area moved by its inside (away from the assistant,
    // which stands in the middle of the display).
    testsupport::spinUntil([] { return false; }, 500);
    dragArea(QPoint(40, 40), QPoint(330, 250));
    testsupport::spinUntil([] { return false; }, 300);
    dragArea(QPoint(40, 250), QPoint(10, 280));
    testsupport::spinUntil([] { return false; }, 300);
    dragArea(QPoint(60, 100), QPoint(90, 110));
    testsupport::spinUntil([] { return false; }, 300);
    press(kReturnKey);
    // The countdown and the flight into the tray come first.
    ASSERT_TRUE(ownerHeard(O::recordingDidBegin));
    // Both sound sources record once their streams are on the server (beside this test's listeners), and
    // get sound once the outputs hand it out: the listeners hear it too. From then on a few seconds.
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            return mDaemon
                       .pactl({QStringLiteral("list"), QStringLiteral("short"),
                               QStringLiteral("source-outputs")})
                       .trimmed()
                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                       .size() >= 4;
        },
        20000));
    for (MonitorRecorder *listener : {&loopback, &speakers})
        EXPECT_FALSE(listener->take(0.2).empty());
    testsupport::spinUntil([] { return false; }, 3000);
    ASSERT_TRUE(mLink->call(P::stopAndSaveRecording).ok);
    ASSERT_TRUE(ownerHeard(O::recordingDidEndWithInfo));
    const QVariantMap result = owner.callsOf(O::recordingDidEndWithInfo).first().arguments.value(0).toMap();
    EXPECT_EQ(result.value(QStringLiteral("RecordDocumentPath")).toString(),
              mRecording.value(QStringLiteral("RecordDocumentPath")).toString());
    auto movie = platform::MovieFile::open(mRecording.value(QStringLiteral("RecordFilePath")).toString());
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movie->isPlayable());
    ASSERT_EQ(movie->tracks().size(), 3);                // the picture, the microphone, the computer's sound
    EXPECT_EQ(movie->tracks()[0].size, QSize(320, 240)); // the adjusted area, not the first drag
    EXPECT_GT(movie->duration().seconds(), 1.5);
    // The default output is back on the speakers.
    EXPECT_TRUE(mDaemon.pactl({QStringLiteral("get-default-sink")}).trimmed() == QStringLiteral("Speakers"));
}

TEST_F(RecordingProgram, EscapeEndsTheSelectionWithoutARecording)
{
    ASSERT_TRUE(mLink->call(P::startRecordingWithId, {9, mRecording}).ok);
    ASSERT_TRUE(ownerHeard(O::recordingDidEnterBlockingMode));
    testsupport::spinUntil([] { return false; }, 500);
    dragArea(QPoint(100, 100), QPoint(300, 200));
    testsupport::spinUntil([] { return false; }, 300);
    press(kEscapeKey);
    ASSERT_TRUE(ownerHeard(O::recordDidCancelled));
    EXPECT_TRUE(owner.callsOf(O::recordingDidBegin).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(mRecording.value(QStringLiteral("RecordFilePath")).toString()));
}
