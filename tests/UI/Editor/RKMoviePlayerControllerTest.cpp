#include "UI/Editor/RKMoviePlayerController.h"

#include "Document/RKMovieDocument.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKAVPlayerView.h"
#include "UI/Editor/RKMovie.h"
#include "UI/RKSlider.h"
#include "support/Media/TestMovies.h"
#include "support/PulseDaemon.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RKMoviePlayerControllerTest : public ::testing::Test {
protected:
    // The players talk to a sound server of the suite's own.
    static void SetUpTestSuite() { sSound.start(); }
    static void TearDownTestSuite() { sSound.stop(); }

    // A movie document whose movie has loaded, as the shell hands it over; seconds long at 25 frames a
    // second.
    std::shared_ptr<RKMovieDocument> loadedDocument(double seconds)
    {
        testmovies::MovieRecipe recipe;
        recipe.seconds = seconds;
        recipe.size = QSize(160, 120);
        const QString path = mFolder.filePath(QStringLiteral("movie.mp4"));
        QString error;
        EXPECT_TRUE(testmovies::makeMovie(path, recipe, &error)) << error.toStdString();
        auto document = std::make_shared<RKMovieDocument>();
        auto movie = std::make_shared<RKMovie>(path);
        document->setMovie(movie);
        bool done = false;
        movie->loadMovieWithCompletionHandler([&](const platform::Error &) { done = true; });
        EXPECT_TRUE(testsupport::spinUntil([&] { return done; }, 10000));
        return document;
    }

    int shownFrame() const { return testmovies::frameNumberOf(mPlayer.documentView()->currentImage()); }

    static inline testsupport::SuiteSoundServer sSound;
    QTemporaryDir mFolder;
    RKMoviePlayerController mPlayer;
};

TEST_F(RKMoviePlayerControllerTest, WithoutAMovieEverythingIsOffAndBothTimesReadZero)
{
    mPlayer.contentView()->resize(640, 400);
    for (QWidget *control : std::initializer_list<QWidget *>{mPlayer.rewindButton(), mPlayer.forwardButton(),
                                                             mPlayer.stopButton(), mPlayer.playPauseButton(),
                                                             mPlayer.progressSlider()})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(mPlayer.timeField()->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(mPlayer.remainingTimeField()->text(), QStringLiteral("00:00:00"));
}

TEST_F(RKMoviePlayerControllerTest, PlaysPausesStepsAndSeeksWithTheControls)
{
    const auto document = loadedDocument(12.0);
    mPlayer.contentView()->resize(640, 400);
    mPlayer.contentView()->show();
    mPlayer.loadDocument(document, 0);
    ASSERT_TRUE(testsupport::spinUntil([&] { return shownFrame() == 0; }, 10000)) << shownFrame();
    EXPECT_TRUE(mPlayer.playPauseButton()->isEnabled());
    EXPECT_FALSE(mPlayer.rewindButton()->isEnabled()) << "at the start there is nothing to rewind";
    EXPECT_EQ(mPlayer.remainingTimeField()->text(), QStringLiteral("-00:00:12"));

    // Play: the button turns into pause, the refresh runs and the frames move on.
    mPlayer.playPauseButton()->click();
    EXPECT_EQ(mPlayer.playPauseTag(), 1);
    EXPECT_TRUE(mPlayer.isTimerEnabled());
    EXPECT_TRUE(mPlayer.stopButton()->isEnabled());
    EXPECT_TRUE(testsupport::spinUntil([&] { return shownFrame() > 5; }, 10000)) << shownFrame();
    mPlayer.playPauseButton()->click();
    EXPECT_EQ(mPlayer.playPauseTag(), 0);
    EXPECT_FALSE(mPlayer.isTimerEnabled());

    // The slider seeks and the movie stays paused; the times follow.
    mPlayer.progressSlider()->setDoubleValue(6.0);
    mPlayer.changeTime();
    EXPECT_TRUE(testsupport::spinUntil([&] { return shownFrame() == 150; }, 10000)) << shownFrame();
    EXPECT_FALSE(mPlayer.movie()->isPlaying());
    EXPECT_EQ(mPlayer.timeField()->text(), QStringLiteral("00:00:06"));
    EXPECT_EQ(mPlayer.remainingTimeField()->text(), QStringLiteral("-00:00:06"));
    // At its end the slider shows the last frame, which the very end of the time line does not.
    mPlayer.progressSlider()->setDoubleValue(12.0);
    mPlayer.changeTime();
    // (The pictures count frames in eight bits.)
    EXPECT_TRUE(testsupport::spinUntil([&] { return shownFrame() == (299 & 255); }, 10000)) << shownFrame();
    EXPECT_FALSE(mPlayer.forwardButton()->isEnabled());
    mPlayer.progressSlider()->setDoubleValue(6.0);
    mPlayer.changeTime();

    // Held repeat buttons step 5 s; forward near the end lands on the end, rewind near the start on 0.
    struct Step {
        RKContinousButton *button;
        double expected;
    };
    for (const Step &step : {Step{mPlayer.forwardButton(), 11.0}, Step{mPlayer.forwardButton(), 12.0},
                             Step{mPlayer.rewindButton(), 7.0}, Step{mPlayer.rewindButton(), 2.0},
                             Step{mPlayer.rewindButton(), 0.0}}) {
        mPlayer.actionWithType(RKContinousButton::kRepeatAction, step.button);
        EXPECT_TRUE(testsupport::spinUntil(
            [&] { return std::abs(mPlayer.movie()->currentTime() - step.expected) < 0.01; }, 5000))
            << mPlayer.movie()->currentTime() << " instead of " << step.expected;
    }
    EXPECT_FALSE(mPlayer.rewindButton()->isEnabled());

    // A click on forward goes to the end; play there starts again from the start.
    mPlayer.actionWithType(RKContinousButton::kClickAction, mPlayer.forwardButton());
    EXPECT_TRUE(testsupport::spinUntil([&] { return !mPlayer.forwardButton()->isEnabled(); }, 5000));
    mPlayer.playPause();
    EXPECT_TRUE(testsupport::spinUntil([&] { return mPlayer.movie()->currentTime() < 1.0; }, 5000));
    // The main window hiding for a capture stops and rewinds it.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("MainWindowDidHideNotification"));
    EXPECT_FALSE(mPlayer.movie()->isPlaying());
    EXPECT_TRUE(testsupport::spinUntil([&] { return mPlayer.movie()->currentTime() == 0.0; }, 5000));

    mPlayer.unload();
    EXPECT_FALSE(mPlayer.isLoaded());
    EXPECT_EQ(mPlayer.documentView()->player(), nullptr);
}

TEST_F(RKMoviePlayerControllerTest, LoadingAndUnreadableStatesShowTheirPictureWithTheControlsOff)
{
    mPlayer.contentView()->resize(640, 400);
    for (const auto &[state, name] :
         {std::pair{1, QStringLiteral("loading")}, std::pair{2, QStringLiteral("fileCorrupt")}}) {
        mPlayer.loadDocument(nullptr, state);
        const auto *image = mPlayer.contentView()->findChild<QLabel *>(name);
        ASSERT_NE(image, nullptr) << name.toStdString();
        EXPECT_FALSE(image->pixmap().isNull());
        EXPECT_FALSE(mPlayer.playPauseButton()->isEnabled());
    }
}

} // namespace
