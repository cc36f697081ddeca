/*
 * Checks a movie model from its file questions through loading, playback, seeking, rate and volume
 * to its destruction, against small movies made for each test. Most playback tests write a file
 * from a recipe, load it through the completion handler and then drive the model, since the player
 * exists once the load has reported. What the player shows is read back as frame numbers drawn
 * into the pictures, so a position is checked by clock and by picture. Playback is asynchronous,
 * so results are awaited by spinning the event loop. One sound server is shared by the whole
 * suite.
 */
#include "UI/Editor/RKMovie.h"
#include "Document/RKXmlWriter.h"
#include "support/Media/TestMovies.h"
#include "support/PulseDaemon.h"
#include "support/TestSupport.h"

#include <QAudioOutput>
#include <QDomDocument>
#include <QMediaPlayer>
#include <QPointer>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>
#include <gtest/gtest.h>

#include <thread>

using testmovies::Audio;
using testmovies::MovieRecipe;

namespace {

// The sound server is static and lives from the first test of the suite to the last, while the
// folder belongs to one test and takes its movies with it.
class RKMovieTest : public ::testing::Test {
protected:
    // The players talk to a sound server of the suite's own, never to a desktop session.
    static void SetUpTestSuite() { sSound.start(); }
    static void TearDownTestSuite() { sSound.stop(); }

    QString make(const QString &name, const MovieRecipe &recipe)
    {
        const QString path = mFolder.filePath(name);
        QString error;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns something. The path comes back even when making the movie failed,
        // with the failure already recorded.
        EXPECT_TRUE(testmovies::makeMovie(path, recipe, &error)) << error.toStdString();
        return path;
    }

    // Loads the movie as its document does and answers the completion's error.
    static platform::Error load(const std::shared_ptr<RKMovie> &movie)
    {
        bool done = false;
        int calls = 0;
        platform::Error result;
        // The handler writes to locals of this function through references, which is why the
        // function waits here for it. A completion that came twice before the wait ended would
        // leave calls at 2.
        movie->loadMovieWithCompletionHandler([&](const platform::Error &error) {
            result = error;
            done = true;
            ++calls;
        });
        EXPECT_TRUE(testsupport::spinUntil([&] { return done; }, 10000));
        EXPECT_EQ(calls, 1);
        return result;
    }

    static inline testsupport::SuiteSoundServer sSound;
    QTemporaryDir mFolder;
};

// The frames a player shows, as frame numbers.
class FrameWatcher {
public:
    // The sink is a member and also the context of the connection, so the lambda, which holds
    // this, is disconnected when the watcher goes.
    explicit FrameWatcher(QMediaPlayer *player)
    {
        player->setVideoSink(&mSink);
        QObject::connect(&mSink, &QVideoSink::videoFrameChanged, &mSink, [this](const QVideoFrame &frame) {
            // A player may also send an empty frame. It raises the count but leaves the last
            // number standing, so last() stays at the newest real picture, or at -1 before the
            // first one.
            if (frame.isValid())
                mLast = testmovies::frameNumberOf(frame.toImage());
            ++mCount;
        });
    }
    int last() const { return mLast; }
    int count() const { return mCount; }

private:
    QVideoSink mSink;
    int mLast = -1;
    int mCount = 0;
};

TEST_F(RKMovieTest, FileQuestionsAnswerWithoutAPlayer)
{
    MovieRecipe recipe;
    recipe.container = QStringLiteral("mov");
    recipe.size = QSize(80, 48);
    recipe.rotation = 90;
    recipe.seconds = 3.0;
    const QString path = make(QStringLiteral("Turned.mov"), recipe);

    EXPECT_DOUBLE_EQ(RKMovie::movieDuration(path), 3.0);
    EXPECT_EQ(RKMovie::movieDurationString(path), QStringLiteral("00:00:03"));
    EXPECT_EQ(RKMovie::movieDimension(path), QSizeF(80, 48)) << "the natural size is the stored one";
    // The stored picture is 80 by 48 and turned by 90 degrees, so upright it is 48 by 80. The
    // frame number was drawn in the stored orientation, so the thumbnail is turned back by -90
    // before it is read.
    const QImage thumbnail = RKMovie::thumbnailAtPath(path);
    EXPECT_EQ(thumbnail.size(), QSize(48, 80)) << "the thumbnail is turned upright";
    EXPECT_EQ(testmovies::frameNumberOf(thumbnail.transformed(QTransform().rotate(-90))), 0);

    const QString missing = mFolder.filePath(QStringLiteral("Missing.mov"));
    // A file that cannot be found answers with zero or a null image, so callers need no separate
    // error path for these static questions.
    EXPECT_EQ(RKMovie::movieDuration(missing), 0.0);
    EXPECT_EQ(RKMovie::movieDimension(missing), QSizeF(0, 0));
    EXPECT_TRUE(RKMovie::thumbnailAtPath(missing).isNull());
}

TEST_F(RKMovieTest, BeforeLoadingItAnswersOnlyItsNameAndPath)
{
    const auto movie = std::make_shared<RKMovie>(QStringLiteral("/movies/Clip.mov"));
    EXPECT_EQ(movie->movieName(), QStringLiteral("Clip.mov"));
    EXPECT_EQ(movie->moviePath(), QStringLiteral("/movies/Clip.mov"));
    EXPECT_EQ(movie->currentTime(), 0.0);
    EXPECT_FALSE(movie->isPlaying());
    EXPECT_EQ(movie->duration(), 0.0);
    EXPECT_EQ(movie->currentTimeString(), QStringLiteral("00:00:00"));
    // Commands given before the load are dropped without effect: no player is made for them and
    // the model does not count as playing.
    movie->play();
    movie->setMovieTime(2.0);
    EXPECT_FALSE(movie->player());
    EXPECT_FALSE(movie->isPlaying());
}

TEST_F(RKMovieTest, TheMovieElementCarriesTheName)
{
    RKMovie movie;
    movie.setAttributes({{kVideoName, QStringLiteral("Demo.mov")}});
    EXPECT_EQ(movie.movieName(), QStringLiteral("Demo.mov"));
    RKXmlWriter writer;
    writer.startElement(kMovieElement);
    // The model writes its attributes into the element that is already open, so startElement has
    // to come before it and endElement after it.
    movie.serializeWithObject(writer);
    writer.endElement();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(writer.xmlData()));
    const QDomElement element = document.documentElement();
    EXPECT_EQ(element.attributes().count(), 1);
    EXPECT_EQ(element.attribute(kVideoName), QStringLiteral("Demo.mov"));

    movie.setAttributes({{QStringLiteral("Other"), QStringLiteral("x")}});
    EXPECT_TRUE(movie.movieName().isNull()) << "an element without a name clears it";
}

TEST_F(RKMovieTest, EveryFormatTheProgramWritesPlays)
{
    ASSERT_TRUE(sSound.daemon()->isRunning())
        << "the test's sound server did not start: " << sSound.daemon()->error().toStdString();
    struct Case {
        const char *file;
        const char *container;
        Audio audio;
    };
    for (const Case c : {Case{"aac.mp4", "mp4", Audio::AAC}, Case{"aac.mov", "mov", Audio::AAC},
                         Case{"ima4.mov", "mov", Audio::IMA4}, Case{"silent.mp4", "mp4", Audio::None}}) {
        SCOPED_TRACE(c.file);
        MovieRecipe recipe;
        recipe.container = QString::fromLatin1(c.container);
        recipe.audio = c.audio;
        recipe.seconds = 3.0;
        const auto movie = std::make_shared<RKMovie>(make(QString::fromLatin1(c.file), recipe));
        ASSERT_TRUE(load(movie).isNull());
        ASSERT_TRUE(movie->player());
        // The longest track: AAC pads its last packet.
        EXPECT_GE(movie->duration(), 3.0);
        EXPECT_LT(movie->duration(), 3.05);
        FrameWatcher frames(movie->player());

        movie->play();
        EXPECT_TRUE(movie->isPlaying());
        // Both the clock and the picture must move. At 25 frames a second frame 5 starts at 0.2 s,
        // so it is due well before the clock passes 0.4 s.
        ASSERT_TRUE(
            testsupport::spinUntil([&] { return movie->currentTime() > 0.4 && frames.last() >= 5; }, 10000))
            << "time " << movie->currentTime() << ", frame " << frames.last();
        EXPECT_EQ(movie->player()->error(), QMediaPlayer::NoError)
            << movie->player()->errorString().toStdString();

        movie->stop();
        EXPECT_FALSE(movie->isPlaying());
        // isPlaying() turns false at once, while the player reaches its state later. The state
        // awaited is paused, not stopped, because a stopped QMediaPlayer goes back to the start
        // and the position would be lost.
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return movie->player()->playbackState() == QMediaPlayer::PausedState; }));
        // Events still queued are delivered before the position and frame are noted, so a late
        // frame is not taken for the first one after play().
        ASSERT_TRUE(testsupport::runPostedEvents());
        const double stopped = movie->currentTime();
        const int frameAtStop = frames.last();
        EXPECT_GT(stopped, 0.3) << "stopping keeps the position";
        const int shownBeforePlay = frames.count();
        movie->play();
        // The first frame after playing again shows where it went on from.
        ASSERT_TRUE(testsupport::spinUntil([&] { return frames.count() > shownBeforePlay; }, 10000));
        EXPECT_GE(frames.last(), frameAtStop) << "play resumes where it stopped";
        EXPECT_GE(movie->currentTime(), stopped) << "play resumes where it stopped";
        movie->pause();
    }
}

TEST_F(RKMovieTest, SeeksShowTheFrameAtTheTime)
{
    MovieRecipe recipe;
    recipe.seconds = 4.0;
    // With key frames 50 frames apart, frames 37 and 75 lie between them, so showing them takes
    // more than a jump to the nearest key frame.
    recipe.keyFrameInterval = 50;
    const auto movie = std::make_shared<RKMovie>(make(QStringLiteral("Seek.mp4"), recipe));
    ASSERT_TRUE(load(movie).isNull());
    FrameWatcher frames(movie->player());
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return movie->player()->mediaStatus() == QMediaPlayer::LoadedMedia || frames.count() > 0; }));

    // Frame n starts at n / 25 s.
    for (const auto &[at, shown] : {std::pair{1.5, 37}, std::pair{0.0, 0}, std::pair{3.0, 75}}) {
        const double seconds = at;
        // Copied from the structured binding because a lambda could not capture a binding before
        // C++20.
        const int frame = shown;
        SCOPED_TRACE(seconds);
        movie->setMovieTime(seconds);
        EXPECT_TRUE(testsupport::spinUntil([&] { return frames.last() == frame; }, 5000))
            << "shown " << frames.last();
        EXPECT_NEAR(movie->currentTime(), seconds, 0.001);
    }

    bool finished = false;
    bool called = false;
    movie->gotoEndCompletionHandler([&](bool done) {
        finished = done;
        called = true;
    });
    ASSERT_TRUE(testsupport::spinUntil([&] { return called; }));
    EXPECT_TRUE(finished);
    // Four seconds at 25 frames a second are 100 frames, numbered 0 to 99.
    EXPECT_TRUE(testsupport::spinUntil([&] { return frames.last() == 99; }, 5000))
        << "shown " << frames.last();

    movie->gotoBegining();
    EXPECT_TRUE(testsupport::spinUntil([&] { return frames.last() == 0; }, 5000));
}

TEST_F(RKMovieTest, RateAndVolume)
{
    MovieRecipe recipe;
    recipe.audio = Audio::AAC;
    const auto movie = std::make_shared<RKMovie>(make(QStringLiteral("Rate.mp4"), recipe));
    ASSERT_TRUE(load(movie).isNull());
    // Setting a rate other than zero starts playback without play(), and a rate of zero halts it.
    movie->changePlayRate(2.0);
    EXPECT_TRUE(movie->isPlaying());
    EXPECT_EQ(movie->playRate(), 2.0);
    movie->changePlayRate(0.0);
    EXPECT_FALSE(movie->isPlaying());
    EXPECT_EQ(movie->playRate(), 0.0);

    movie->setVolume(0.25);
    EXPECT_FLOAT_EQ(movie->volume(), 0.25);
    EXPECT_FLOAT_EQ(movie->audioOutput()->volume(), 0.25f);
    // Volume is held to the range up to 1.0, so 3.0 reads back as 1.0.
    movie->setVolume(3.0);
    EXPECT_FLOAT_EQ(movie->volume(), 1.0);
}

TEST_F(RKMovieTest, AnUnplayableFileStillGetsAPlayerAndReportsTheError)
{
    const QString path = mFolder.filePath(QStringLiteral("Broken.mov"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One repeated byte makes no movie container, so the load must fail. The player is still there
    // afterwards, and the error carries a text that can be shown.
    file.write(QByteArray(4096, '\x5a'));
    file.close();
    const auto movie = std::make_shared<RKMovie>(path);
    const platform::Error error = load(movie);
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    EXPECT_TRUE(movie->player());
}

TEST_F(RKMovieTest, ThePlayerGoesWithTheModelEvenFromAnotherThread)
{
    MovieRecipe recipe;
    recipe.audio = Audio::AAC;
    const QString path = make(QStringLiteral("Gone.mp4"), recipe);
    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere);
        auto movie = std::make_shared<RKMovie>(path);
        ASSERT_TRUE(load(movie).isNull());
        movie->play();
        // QPointer turns null when its object is destroyed, which lets the test see the end of the
        // player and audio output without keeping them alive.
        QPointer<QMediaPlayer> player = movie->player();
        QPointer<QAudioOutput> audio = movie->audioOutput();
        if (elsewhere)
            std::thread([m = std::move(movie)]() mutable { m.reset(); }).join();
        else
            movie.reset();
        // The wait comes after the model is gone, as its player and audio output may be destroyed
        // later through the event loop.
        EXPECT_TRUE(testsupport::spinUntil([&] { return player.isNull() && audio.isNull(); }));
    }

    // A model dropped while it loads never calls back.
    bool called = false;
    auto movie = std::make_shared<RKMovie>(path);
    // Held by the handler only: once the load has let go of every copy of it, no call can come.
    auto handlerHeld = std::make_shared<int>(0);
    const std::weak_ptr<int> handlerAlive = handlerHeld;
    movie->loadMovieWithCompletionHandler([&called, handlerHeld](const platform::Error &) { called = true; });
    // With this copy gone, the one captured by the handler is the last, so the weak pointer
    // expires exactly when the handler is destroyed.
    handlerHeld.reset();
    movie.reset();
    EXPECT_TRUE(testsupport::spinUntil([&] { return handlerAlive.expired(); }));
    EXPECT_FALSE(called);
}

} // namespace
