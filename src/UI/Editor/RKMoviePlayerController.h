#pragma once

#include "UI/RKContinousButton.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QLabel;
class QPropertyAnimation;
class QPushButton;
class RKAVPlayerView;
class RKDocument;
class RKImageView;
class RKMovie;
class RKRoundCorneredView;
class RKSlider;
class RKStripeView;

// Shows a movie document in the main window in place of the image editor: the video above a strip of
// transport controls (rewind, play/pause, stop, forward, the position between the elapsed and the
// remaining time, and trim), refreshed 30 times a second while the movie plays. Main thread only.
class RKMoviePlayerController : public QObject, public RKContinousButtonTarget {
    Q_OBJECT

public:
    // What performAction does to the movie.
    enum Action { kPlay = 0, kPause = 1, kStop = 2, kChangeTime = 6, kGotoEnd = 7 };
    // Refreshes: after a new movie was set, and every other one.
    static constexpr int kRefreshNewMovie = 5;
    static constexpr int kRefresh = 6;
    static constexpr double kStepSeconds = 5.0;

    RKMoviePlayerController();
    ~RKMoviePlayerController() override;

    // The document views' protocol. States: 0 loaded, 1 loading, 2 unreadable; others concern images only.
    void loadDocument(const std::shared_ptr<RKDocument> &document, int state);
    void unload();
    QWidget *contentView() const;
    RKAVPlayerView *documentView() const { return mMovieView; }
    bool isLoaded() const { return mIsLoaded; }
    void validateControls(bool flag);
    void setEnabledImage();
    void setDisabledImage();

    // The controls' actions.
    void playPause();
    void stop();
    void rewind();
    void forward();
    void changeTime();
    void actionWithType(int32_t type, RKContinousButton *sender) override;
    void trimVideoUsingQuickTime();
    // What the trim button does; without one the button stays hidden.
    void setTrimAction(std::function<void()> action) { mTrimAction = std::move(action); }

    void performAction(int code);
    void updateUIForAction(int code);
    void resetMovie();
    std::shared_ptr<RKMovie> movie() const { return mMovie; }
    void setMovie(std::shared_ptr<RKMovie> movie) { mMovie = std::move(movie); }

    // The controls, for the window's layout and for tests.
    RKContinousButton *rewindButton() const { return mRewind; }
    RKContinousButton *forwardButton() const { return mForward; }
    QPushButton *stopButton() const { return mStop; }
    QPushButton *playPauseButton() const { return mPlayPause; }
    QPushButton *trimButton() const { return mTrimControl; }
    RKSlider *progressSlider() const { return mProgressSlider; }
    QLabel *timeField() const { return mTime; }
    QLabel *remainingTimeField() const { return mRemainingTime; }
    RKStripeView *controlsContainer() const { return mControlsContainer; }
    bool isTimerEnabled() const { return mTimer.isActive(); }
    int playPauseTag() const { return mPlayPauseTag; }

private:
    void awakeFromNib();
    void loadPlayerWithMovie(const std::shared_ptr<RKMovie> &movie);
    void loadImageViewWithImage(const QString &name, bool animated);
    void removeImageView();
    void unloadMovieDocumentView();
    void validatePlayControls(bool flag);
    void validateTrimControllAppearance(bool flag);
    void showPlayBackControls(bool flag);
    void setPlayControlsWithAnimDelay(double seconds);
    void setTimerEnabled(bool flag);
    void updateRemainingPlayTime();
    void stepBy(double seconds);
    void setPlayPauseTag(int tag);
    void applyButtonImages(bool enabled);
    void layoutContent();
    void animateStripTo(const QRect &frame, int milliseconds);
    void observeMainWindow(bool flag);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<RKRoundCorneredView> mContentView;
    RKAVPlayerView *mMovieView = nullptr;
    RKImageView *mImageView = nullptr;
    RKStripeView *mControlsContainer = nullptr;
    RKContinousButton *mRewind = nullptr;
    RKContinousButton *mForward = nullptr;
    QPushButton *mStop = nullptr;
    QPushButton *mPlayPause = nullptr;
    RKStripeView *mProgressBg = nullptr;
    RKSlider *mProgressSlider = nullptr;
    QLabel *mTime = nullptr;
    QLabel *mRemainingTime = nullptr;
    QPushButton *mTrimControl = nullptr;

    QPointer<QPropertyAnimation> mStripAnimation;
    std::shared_ptr<RKMovie> mMovie;
    QTimer mTimer;
    bool mIsLoaded = false;
    bool mObservingMainWindow = false;
    bool mEnabledLook = true;
    // The play/pause button's next action: 0 play, 1 pause.
    int mPlayPauseTag = 0;
    std::function<void()> mTrimAction;
};
