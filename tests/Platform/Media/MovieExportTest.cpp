/*
 * Exports small generated movies with MovieExport and checks the results by reading them back with
 * MovieFile and by the frame numbers drawn into their pictures. The usual path is make() for a
 * source, run() for one blocking export, then shownFrames() or MovieFile on the target. Output
 * path, file type and range are set on a session before it starts. The tests of cancelling and of
 * the asynchronous call drive a session themselves, since they have to act between its setup and
 * its end.
 */
#include "Platform/Media/MovieExport.h"
#include "Platform/Media/MovieFile.h"
#include "support/Media/TestMovies.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <future>

using platform::MovieExport;
using platform::MovieFile;
using platform::MovieTimeRange;
using testmovies::Audio;
using testmovies::MovieRecipe;

namespace {

class MovieExportTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with an empty folder, removed
    // again at its end. File names need to differ only within one test.
    QTemporaryDir mFolder;

    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one. After a failure the path is still returned and the test goes on
    // with it.
    QString make(const QString &name, const MovieRecipe &recipe)
    {
        const QString path = mFolder.filePath(name);
        QString error;
        EXPECT_TRUE(testmovies::makeMovie(path, recipe, &error)) << error.toStdString();
        return path;
    }

    // The session lives only as long as this call, so it is gone before the caller looks at the
    // target. Callers that leave out the range count on the default one meaning the whole movie.
    static MovieExport::Status run(const QString &source, const QString &preset, const QString &type,
                                   const QString &target, MovieTimeRange range = {})
    {
        MovieExport session(source, preset);
        session.setOutputPath(target);
        session.setOutputFileType(type);
        session.setTimeRange(range);
        const MovieExport::Status status = session.exportSynchronously();
        // Status and error text have to agree: no text after a completed export, some text after
        // any other end. A test that expects kFailed therefore also fails if the session gives no
        // reason.
        EXPECT_EQ(status == MovieExport::kCompleted, session.errorText().isEmpty())
            << session.errorText().toStdString();
        return status;
    }

    // The frame numbers shown, in order, with the time of the first.
    static std::vector<int> shownFrames(const QString &path, double *firstTime = nullptr)
    {
        std::vector<int> frames;
        // The time is stored while the list is still empty, so only for the first picture. If
        // nothing decodes, the caller's value stays as it was, which is why a caller can start
        // from -1.
        testmovies::forEachVideoFrame(path, [&](double seconds, const QImage &image) {
            if (frames.empty() && firstTime)
                *firstTime = seconds;
            frames.push_back(testmovies::frameNumberOf(image));
        });
        return frames;
    }

    // Hidden files are listed too, so a temporary file whose name begins with a dot would be
    // noticed. QDir sorts by name unless told otherwise, and the expected lists are written in
    // that order.
    QStringList leftovers() const
    {
        return QDir(mFolder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

// A part of a movie with a key frame every 12 frames: copied unchanged it starts on the key frame before
// and hides the frames before the cut; encoded again it starts on the cut itself. Either way the new movie
// shows the frames of the part, exactly. With B-frames a copy may end a few frames late: the last
// pictures shown before the end refer to one shown after it.
TEST_F(MovieExportTest, APartOfTheMovieShowsItsFrames)
{
    // 25 frames a second: frames 30 (1.2 s, between key frames 24 and 36) to 79.
    const MovieTimeRange range{1.2, 2.0};
    // In x264, ultrafast makes no B-frames and veryfast does, so the loop covers a source stored
    // in display order and one stored out of it.
    for (const char *x264 : {"ultrafast", "veryfast"}) {
        MovieRecipe recipe;
        recipe.container = QStringLiteral("mov");
        recipe.seconds = 4.0;
        recipe.audio = Audio::AAC;
        recipe.preset = QString::fromLatin1(x264);
        const bool reordered = recipe.preset == QLatin1String("veryfast");
        const QString source = make(QStringLiteral("source-%1.mov").arg(x264), recipe);

        // The target names do not contain the x264 preset, so the second pass exports over the
        // files the first pass left.
        for (const auto &[preset, type, name, copied] :
             {std::tuple{platform::kExportPresetPassthrough, platform::kFileTypeQuickTimeMovie, "copy.mov",
                         true},
              std::tuple{platform::kExportPresetPassthrough, platform::kFileTypeMPEG4, "copy.mp4", true},
              std::tuple{platform::kExportPreset1280x720, platform::kFileTypeMPEG4, "encoded.mp4", false},
              std::tuple{platform::kExportPresetM4VCellular, platform::kFileTypeAppleM4V, "encoded.m4v",
                         false}}) {
            SCOPED_TRACE(std::string(x264) + " " + name);
            const QString target = mFolder.filePath(QString::fromLatin1(name));
            ASSERT_EQ(run(source, preset, type, target, range), MovieExport::kCompleted);
            double first = -1;
            const std::vector<int> frames = shownFrames(target, &first);
            ASSERT_FALSE(frames.empty());
            // The copy holds frames 24 to 29 as well, which frame 30 needs for decoding. They must
            // neither be shown nor push the first shown picture away from time zero.
            EXPECT_NEAR(first, 0.0, 1e-3);
            EXPECT_EQ(frames.front(), 30);
            // With the first frame known to be 30, steps of exactly one rule out a lost, repeated
            // or swapped picture; the bounds below then settle where the run ends.
            for (size_t i = 1; i < frames.size(); ++i)
                ASSERT_EQ(frames[i], frames[i - 1] + 1) << "at " << i;
            // The range is a start and a length: it ends at 1.2 + 2.0 = 3.2 s, which is frame 80
            // and no longer included. Only a copy of the reordered source may run on, to frame 83
            // at most; the others must end on 79.
            const int late = copied && reordered ? 4 : 0;
            EXPECT_GE(frames.back(), 79);
            EXPECT_LE(frames.back(), 79 + late);
            const auto movie = MovieFile::open(target);
            ASSERT_TRUE(movie);
            // A frame lasts 0.04 s, so 0.041 allows one frame of difference and a little rounding.
            // Four late frames add 4 / 25 = 0.16 s to the upper bound only.
            EXPECT_GE(movie->duration().seconds(), 2.0 - 0.041);
            EXPECT_LE(movie->duration().seconds(), 2.0 + 0.041 + late / 25.0);
            ASSERT_TRUE(movie->videoTrack());
            EXPECT_EQ(movie->videoTrack()->codecName, QStringLiteral("h264"));
            ASSERT_EQ(movie->tracks().size(), 2);
            // The sound gets no allowance for late pictures. The 0.05 s is about two AAC frames of
            // 1024 samples, 23 ms each at 44100 Hz.
            EXPECT_NEAR(movie->tracks().at(1).duration.seconds(), 2.0, 0.05);
        }
    }
}

TEST_F(MovieExportTest, TheWholeMovieKeepsEveryFrameAndAnEncodedOneFitsTheBox)
{
    MovieRecipe recipe;
    recipe.size = QSize(160, 90);
    recipe.seconds = 2.0;
    const QString source = make(QStringLiteral("wide.mp4"), recipe);
    const QString copy = mFolder.filePath(QStringLiteral("copy.mov"));
    ASSERT_EQ(run(source, platform::kExportPresetPassthrough, platform::kFileTypeQuickTimeMovie, copy),
              MovieExport::kCompleted);
    // Two seconds at 25 frames a second.
    EXPECT_EQ(shownFrames(copy).size(), 50u);

    // Never enlarged: 160 × 90 stays; into 480 × 360 a 1280 × 720 picture becomes 480 × 270.
    const QString small = mFolder.filePath(QStringLiteral("small.m4v"));
    ASSERT_EQ(run(source, platform::kExportPresetM4VCellular, platform::kFileTypeAppleM4V, small),
              MovieExport::kCompleted);
    EXPECT_EQ(MovieFile::open(small)->videoTrack()->size, QSize(160, 90));
    recipe.size = QSize(1280, 720);
    recipe.seconds = 0.4;
    const QString large = make(QStringLiteral("large.mp4"), recipe);
    const QString fitted = mFolder.filePath(QStringLiteral("fitted.m4v"));
    ASSERT_EQ(run(large, platform::kExportPresetM4VCellular, platform::kFileTypeAppleM4V, fitted),
              MovieExport::kCompleted);
    // The width is the tighter side: 480 / 1280 = 0.375, and 720 × 0.375 = 270 stays below 360.
    // Scaling by the height would give a picture 640 wide.
    EXPECT_EQ(MovieFile::open(fitted)->videoTrack()->size, QSize(480, 270));
}

// The file at the destination is replaced only by a whole new movie: a failed or cancelled export leaves
// it as it was, and nothing else behind.
TEST_F(MovieExportTest, TheDestinationIsReplacedOnlyOnSuccess)
{
    MovieRecipe recipe;
    recipe.seconds = 1.0;
    const QString source = make(QStringLiteral("source.mp4"), recipe);
    const QString target = mFolder.filePath(QStringLiteral("target.mov"));
    // A failed ASSERT leaves only this lambda, not the test. The file is closed when the lambda
    // returns, so its text can be read back afterwards.
    const auto writeOld = [&] {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("the old file");
    };
    // A target that is missing or cannot be opened reads as empty, which differs from the old
    // text, so losing the file fails the comparisons as well.
    const auto contents = [&] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    writeOld();
    EXPECT_EQ(run(mFolder.filePath(QStringLiteral("missing.mp4")), platform::kExportPresetPassthrough,
                  platform::kFileTypeQuickTimeMovie, target),
              MovieExport::kFailed);
    EXPECT_EQ(contents(), QByteArray("the old file"));

    {
        MovieExport session(source, platform::kExportPreset640x480);
        session.setOutputPath(target);
        session.setOutputFileType(platform::kFileTypeQuickTimeMovie);
        // Cancelled before it starts: the session has to remember the request, and the start below
        // must report it instead of clearing it and exporting.
        session.cancelExport();
        EXPECT_EQ(session.exportSynchronously(), MovieExport::kCancelled);
    }
    EXPECT_EQ(contents(), QByteArray("the old file"));
    EXPECT_EQ(leftovers(), QStringList({QStringLiteral("source.mp4"), QStringLiteral("target.mov")}));

    // The target still holds the old text here, so this export has to replace an existing file,
    // not just create one.
    EXPECT_EQ(run(source, platform::kExportPresetPassthrough, platform::kFileTypeQuickTimeMovie, target),
              MovieExport::kCompleted);
    EXPECT_EQ(shownFrames(target).size(), 25u);
    EXPECT_EQ(leftovers(), QStringList({QStringLiteral("source.mp4"), QStringLiteral("target.mov")}));
}

TEST_F(MovieExportTest, AnExportRunsOnItsOwnThreadAndReportsItsEnd)
{
    MovieRecipe recipe;
    recipe.seconds = 1.0;
    const QString source = make(QStringLiteral("source.mp4"), recipe);
    MovieExport session(source, platform::kExportPresetPassthrough);
    session.setOutputPath(mFolder.filePath(QStringLiteral("out.mov")));
    session.setOutputFileType(platform::kFileTypeQuickTimeMovie);
    // The handler refers to this local variable, so the test must not return before the handler
    // has run. A second call of the handler would throw, as a promise takes its value only once.
    std::promise<void> ended;
    session.exportAsynchronously([&] { ended.set_value(); });
    // This blocks the thread without running an event loop. A handler posted back to this thread
    // would never be called and the test would hang.
    ended.get_future().wait();
    // Status and progress must already be final when the handler runs, because nothing else is
    // waited for.
    EXPECT_EQ(session.status(), MovieExport::kCompleted);
    EXPECT_DOUBLE_EQ(session.progress(), 1.0);
}

// Unchanged streams go only into containers that know their codecs: IMA 4:1 sound only into QuickTime.
TEST_F(MovieExportTest, PassThroughOffersTheContainersThatTakeTheStreams)
{
    MovieRecipe recipe;
    recipe.container = QStringLiteral("mov");
    recipe.seconds = 0.5;
    recipe.audio = Audio::IMA4;
    // One recipe serves both files and only its sound changes, so a difference between the two
    // answers comes from the audio codec.
    const QString ima4 = make(QStringLiteral("ima4.mov"), recipe);
    recipe.audio = Audio::AAC;
    const QString aac = make(QStringLiteral("aac.mov"), recipe);
    EXPECT_EQ(MovieExport::supportedFileTypes(ima4, platform::kExportPresetPassthrough),
              QStringList{platform::kFileTypeQuickTimeMovie});
    // Lists compare in order, so this also fixes the order of the types, with QuickTime first.
    EXPECT_EQ(MovieExport::supportedFileTypes(aac, platform::kExportPresetPassthrough),
              QStringList({platform::kFileTypeQuickTimeMovie, platform::kFileTypeMPEG4,
                           platform::kFileTypeAppleM4V}));
    EXPECT_EQ(MovieExport::supportedFileTypes(aac, platform::kExportPreset1280x720).front(),
              platform::kFileTypeQuickTimeMovie);
    EXPECT_EQ(MovieExport::compatiblePresets(aac).size(), 8);
    // A file that does not exist still gets an answer, pass-through alone, and not an empty list.
    EXPECT_EQ(MovieExport::compatiblePresets(mFolder.filePath(QStringLiteral("none.mov"))),
              QStringList{platform::kExportPresetPassthrough});
}

} // namespace
