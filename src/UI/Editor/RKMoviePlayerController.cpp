/*
 * Plays a movie document in a view with a strip of controls along its bottom edge, or shows a
 * still picture while there is no movie to play. User actions go through performAction or stepBy
 * to the shared movie, and updateUIForAction then reads the movie's state back into the buttons,
 * slider and time fields. While the movie plays, a timer repeats that refresh. mPlayPauseTag
 * remembers which state the controls show, and mIsLoaded whether the strip belongs in view or
 * below the edge. Loading a picture or unloading first stops and releases the current movie.
 */
#include "UI/Editor/RKMoviePlayerController.h"

#include "Document/RKMovieDocument.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Global Declarations/StringUtilityMethods.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/Color.h"
#include "UI/Editor/RKAVPlayerView.h"
#include "UI/Editor/RKMainWindowNotifications.h"
#include "UI/Editor/RKMovie.h"
#include "UI/RKImageView.h"
#include "UI/RKRoundCorneredView.h"
#include "UI/RKSlider.h"
#include "UI/RKStripeView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>

#include <cmath>

namespace {

constexpr int kStripHeight = 40;
constexpr int kSlideMilliseconds = 250;
const QString kZeroTime = QStringLiteral("00:00:00");

QPixmap pixmapNamed(const QString &name)
{
    return QPixmap::fromImage(GetCGImageNamed(name));
}

// A button drawn by its pictures alone: the normal one, the one shown while it is pressed, and the one
// of its disabled state.
void setButtonImages(QPushButton *button, const QString &normal, const QString &pressed,
                     const QString &disabled)
{
    QIcon icon;
    // The normal picture also sets the icon size: one 28 points wide is drawn 24 wide.
    const QPixmap up = pixmapNamed(normal);
    icon.addPixmap(up, QIcon::Normal);
    if (!pressed.isEmpty())
        icon.addPixmap(pixmapNamed(pressed), QIcon::Active);
    // Without a picture of its own the disabled state gets the normal one, since QIcon would
    // otherwise make a greyed copy.
    icon.addPixmap(pixmapNamed(disabled.isEmpty() ? normal : disabled), QIcon::Disabled);
    button->setIcon(icon);
    // A little smaller than drawn, so that the strip fits a narrow column.
    if (!up.isNull())
        button->setIconSize(up.size() * 6 / 7);
}

// Hands back the button it was given, so that a new button can be styled within the expression
// that creates it.
QPushButton *makeFlatButton(QPushButton *button, const QString &name)
{
    button->setObjectName(name);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 0px; }"));
    return button;
}

QLabel *makeTimeField(const QString &name)
{
    auto *field = new QLabel(kZeroTime);
    field->setObjectName(name);
    field->setStyleSheet(QStringLiteral("QLabel { color: #e6e6e6; }"));
    QFont font = field->font();
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(7);
    field->setFont(font);
    // Room is kept for the longest text, minus sign included, so that the strip does not shift as
    // the times change. This is measured after the font is set, as the width depends on it.
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("-00:00:00")));
    return field;
}

} // namespace

// Builds the widgets, connects them and only then calls awakeFromNib, which uses nearly all of
// them. The content view starts without a parent; the destructor relies on that to tell whether it
// was ever placed in a window.
RKMoviePlayerController::RKMoviePlayerController()
{
    mContentView = new RKRoundCorneredView;
    mContentView->setObjectName(QStringLiteral("moviePlayerContent"));
    mMovieView = new RKAVPlayerView(mContentView);
    mMovieView->setObjectName(QStringLiteral("movieView"));

    mControlsContainer = new RKStripeView(mContentView);
    mControlsContainer->setObjectName(QStringLiteral("moviePlayerControls"));
    auto *strip = new QHBoxLayout(mControlsContainer);
    strip->setContentsMargins(6, 4, 6, 4);
    strip->setSpacing(3);
    mRewind = new RKContinousButton;
    mStop = new QPushButton;
    mPlayPause = new QPushButton;
    mForward = new RKContinousButton;
    makeFlatButton(mRewind, QStringLiteral("rewind"));
    makeFlatButton(mStop, QStringLiteral("stop"));
    makeFlatButton(mPlayPause, QStringLiteral("playPause"));
    makeFlatButton(mForward, QStringLiteral("forward"));
    // These two are not connected to clicked like the others: they take this controller as their
    // target, and actionWithType tells a click from a repeat while the button is held.
    for (RKContinousButton *button : {mRewind, mForward}) {
        button->setTarget(this);
        button->setAutoRepeatDelay(400);
        button->setAutoRepeatInterval(200);
    }
    strip->addWidget(mRewind);
    strip->addWidget(mPlayPause);
    strip->addWidget(mStop);
    strip->addWidget(mForward);
    strip->addSpacing(4);
    mTime = makeTimeField(QStringLiteral("time"));
    strip->addWidget(mTime);
    // The slider on its own background, whose right edge keeps 12 points from the trim button.
    mProgressBg = new RKStripeView;
    mProgressBg->setObjectName(QStringLiteral("progressBackground"));
    auto *progress = new QHBoxLayout(mProgressBg);
    progress->setContentsMargins(6, 0, 6, 0);
    // The background's pictures are 20 points high; the slider's bar lies along its middle.
    mProgressBg->setFixedHeight(20);
    mProgressSlider = new RKSlider;
    mProgressSlider->setObjectName(QStringLiteral("progressSlider"));
    mProgressSlider->setFocusPolicy(Qt::NoFocus);
    mProgressSlider->setMinimumWidth(60);
    mProgressSlider->setFixedHeight(20);
    progress->addWidget(mProgressSlider);
    // The stretch of 1 gives the slider's background all the width the other controls leave over.
    strip->addWidget(mProgressBg, 1);
    mRemainingTime = makeTimeField(QStringLiteral("remainingTime"));
    mRemainingTime->setText(QStringLiteral("-") + kZeroTime);
    strip->addWidget(mRemainingTime);
    strip->addSpacing(12);
    mTrimControl =
        makeFlatButton(new QPushButton(platform::localized(QStringLiteral("Trim"))), QStringLiteral("trim"));
    // Replaces the borderless style makeFlatButton has just set, so it must come after that call.
    mTrimControl->setStyleSheet(QStringLiteral("QPushButton { color: #e6e6e6; border: 1px solid #8c8c8c; "
                                               "border-radius: 4px; padding: 2px 10px; }"));
    strip->addWidget(mTrimControl);

    connect(mPlayPause, &QPushButton::clicked, this, [this] { playPause(); });
    connect(mStop, &QPushButton::clicked, this, [this] { stop(); });
    connect(mProgressSlider, &RKCellSlider::action, this, [this] { changeTime(); });
    connect(mTrimControl, &QPushButton::clicked, this, [this] { trimVideoUsingQuickTime(); });
    // Integer division makes this 33 milliseconds, about 30 refreshes a second.
    mTimer.setInterval(1000 / 30);
    connect(&mTimer, &QTimer::timeout, this, [this] { updateUIForAction(kRefresh); });
    mContentView->installEventFilter(this);
    awakeFromNib();
    // Comes last, so that the controls stay disabled until loadDocument brings a movie.
    validatePlayControls(false);
}

RKMoviePlayerController::~RKMoviePlayerController()
{
    // The notification handlers hold a bare pointer to this controller, so they have to be removed
    // before it goes.
    observeMainWindow(false);
    setTimerEnabled(false);
    if (mMovieView)
        mMovieView->setPlayer(nullptr);
    if (mContentView) {
        // A content view owned by a window can outlive this controller and must not go on sending
        // it events.
        mContentView->removeEventFilter(this);
        // Owned by the window once it was placed there; otherwise still ours.
        if (!mContentView->parent())
            delete mContentView;
    }
}

void RKMoviePlayerController::awakeFromNib()
{
    mTrimControl->setToolTip(platform::localized(QStringLiteral("TrimVideoTooltip")));
    mControlsContainer->setImageAtLeft(GetCGImageNamed(QStringLiteral("videoplayer_leftCorner")),
                                       GetCGImageNamed(QStringLiteral("videoplayer_bg")),
                                       GetCGImageNamed(QStringLiteral("videoplayer_rightCorner")));
    mControlsContainer->setDisabledImageAtLeft(
        GetCGImageNamed(QStringLiteral("videoplayer_leftCorner_dis")),
        GetCGImageNamed(QStringLiteral("videoplayer_bg_dis")),
        GetCGImageNamed(QStringLiteral("videoplayer_rightCorner_dis")));
    mProgressBg->setImageAtLeft(GetCGImageNamed(QStringLiteral("playerProgressBar_left")),
                                GetCGImageNamed(QStringLiteral("playerProgressBar_middle")),
                                GetCGImageNamed(QStringLiteral("playerProgressBar_right")));
    mProgressBg->setDisabledImageAtLeft(GetCGImageNamed(QStringLiteral("playerProgressBar_left_dis")),
                                        GetCGImageNamed(QStringLiteral("playerProgressBar_middle_dis")),
                                        GetCGImageNamed(QStringLiteral("playerProgressBar_right_dis")));
    mProgressSlider->setImageRemaining(GetCGImageNamed(QStringLiteral("Remaining")),
                                       GetCGImageNamed(QStringLiteral("Complete")),
                                       GetCGImageNamed(QStringLiteral("Knob_ImageZoomSlider_N")));
    mProgressSlider->setDeactiveImageRemaining(GetCGImageNamed(QStringLiteral("Remaining_dis")),
                                               GetCGImageNamed(QStringLiteral("Complete_dis")),
                                               GetCGImageNamed(QStringLiteral("Knob_ImageZoomSlider_dis")));
    mContentView->setBackgroundColor(
        platform::Color::colorWithDeviceRed(38 / 255.0, 38 / 255.0, 38 / 255.0, 1.0));
    mContentView->setRoundCorners(
        RKRoundCorneredView::kBottomLeftCorner | RKRoundCorneredView::kBottomRightCorner, 4);
    mContentView->setFillRect(mContentView->bounds().adjusted(1, 1, -1, -1));
    // Sets mEnabledLook, which setPlayPauseTag reads when it draws the buttons again.
    applyButtonImages(true);
    setPlayPauseTag(0);
    // Must be set before layoutContent, which would otherwise place the strip below the bottom
    // edge.
    mIsLoaded = true;
    layoutContent();
}

QWidget *RKMoviePlayerController::contentView() const
{
    return mContentView;
}

// The document views' protocol.

void RKMoviePlayerController::loadDocument(const std::shared_ptr<RKDocument> &document, int state)
{
    // State 0 shows the movie, 1 the loading picture and 2 the picture for a file that cannot be
    // shown. Any other state leaves the view as it is.
    switch (state) {
    case 0: {
        removeImageView();
        // Has to precede the loading: it enables every control and zeroes the readouts, after
        // which the refresh for the new movie disables what does not apply and fills in the real
        // times.
        validatePlayControls(true);
        // A document of another kind, or none, gives a null pointer here and is loaded as no
        // movie.
        auto *movieDocument = dynamic_cast<RKMovieDocument *>(document.get());
        loadPlayerWithMovie(movieDocument ? movieDocument->getMovie() : nullptr);
        observeMainWindow(true);
        break;
    }
    case 1:
        loadImageViewWithImage(QStringLiteral("loading"), true);
        break;
    case 2:
        // Nothing of a movie shown before stays to be played or trimmed.
        loadImageViewWithImage(QStringLiteral("fileCorrupt"), false);
        // The trim button is not among the controls loadImageViewWithImage disables, so it is
        // hidden separately.
        validateTrimControllAppearance(false);
        break;
    default:
        break;
    }
}

// Clearing mIsLoaded makes a resize during the slide end with the strip hidden, and makes the next
// loadPlayerWithMovie slide it back in.
void RKMoviePlayerController::unload()
{
    removeImageView();
    unloadMovieDocumentView();
    showPlayBackControls(false);
    mIsLoaded = false;
}

// Only false has an effect: it stops the movie. Enabling the controls again is left to loading.
void RKMoviePlayerController::validateControls(bool flag)
{
    if (!flag)
        stop();
}

void RKMoviePlayerController::setEnabledImage()
{
    applyButtonImages(true);
}

void RKMoviePlayerController::setDisabledImage()
{
    applyButtonImages(false);
}

// Changes only how the buttons look, not whether they can be clicked. The look is remembered so
// that a later change between play and pause keeps it.
void RKMoviePlayerController::applyButtonImages(bool enabled)
{
    mEnabledLook = enabled;
    const auto pick = [enabled](const char *normal, const char *disabled) {
        return QString::fromLatin1(enabled ? normal : disabled);
    };
    // Tag 0 means that the button offers play, any other value that it offers pause. The tool tip
    // below follows the same rule.
    if (mPlayPauseTag == 0)
        setButtonImages(mPlayPause, pick("play_up", "play_disabled"),
                        enabled ? QStringLiteral("play_pressed") : QString(),
                        QStringLiteral("play_disabled"));
    else
        setButtonImages(mPlayPause, pick("pause_up", "pause_disabled"),
                        enabled ? QStringLiteral("pause_pressed") : QString(),
                        QStringLiteral("pause_disabled"));
    setButtonImages(mStop, pick("Player_stop_up", "Player_stop_disabled"), {},
                    QStringLiteral("Player_stop_disabled"));
    setButtonImages(mForward, pick("fwd_up", "fwd_disabled"), {}, QStringLiteral("fwd_disabled"));
    setButtonImages(mRewind, pick("rwd_up", "rwd_disabled"), {}, QStringLiteral("rwd_disabled"));
    mPlayPause->setToolTip(platform::localized(mPlayPauseTag == 0 ? QStringLiteral("PlayMovieToolTip")
                                                                  : QStringLiteral("PauseMovieToolTip")));
}

void RKMoviePlayerController::setPlayPauseTag(int tag)
{
    mPlayPauseTag = tag;
    applyButtonImages(mEnabledLook);
}

// Actions.

void RKMoviePlayerController::playPause()
{
    // The tag doubles as the action code. It is not switched here: the refresh does that once the
    // movie reports that it is playing or has paused.
    performAction(mPlayPauseTag);
    updateUIForAction(kRefresh);
}

void RKMoviePlayerController::stop()
{
    performAction(kStop);
    updateUIForAction(kRefresh);
}

void RKMoviePlayerController::rewind()
{
    stepBy(-kStepSeconds);
    updateUIForAction(kRefresh);
}

void RKMoviePlayerController::forward()
{
    stepBy(kStepSeconds);
    updateUIForAction(kRefresh);
}

// A click jumps to the end or, through kStop, back to the start with the movie paused. Any other
// type moves one step in the button's direction.
void RKMoviePlayerController::actionWithType(int32_t type, RKContinousButton *sender)
{
    const bool isForward = sender == mForward;
    if (type == RKContinousButton::kClickAction)
        performAction(isForward ? kGotoEnd : kStop);
    else
        stepBy(isForward ? kStepSeconds : -kStepSeconds);
    updateUIForAction(kRefresh);
}

// Updates the texts and the step buttons itself instead of calling updateUIForAction, which would
// write a value back into the slider the user is moving.
void RKMoviePlayerController::changeTime()
{
    performAction(kChangeTime);
    if (!mMovie)
        return;
    mTime->setText(mMovie->currentTimeString());
    updateRemainingPlayTime();
    const double current = mMovie->currentTime();
    // Exact comparison works because RKMovie::currentTime returns the duration itself close to the
    // end. For a 10 second movie at 25 frames a second that begins half a frame early, at about
    // 9.98.
    mForward->setEnabled(current != mMovie->duration());
    mRewind->setEnabled(current != 0.0);
    mProgressSlider->update();
}

// The trimming is done by the callback in mTrimAction; without one the click does nothing.
void RKMoviePlayerController::trimVideoUsingQuickTime()
{
    if (mTrimAction)
        mTrimAction();
}

void RKMoviePlayerController::stepBy(double seconds)
{
    if (!mMovie)
        return;
    // At 8 seconds of 10, a step of 5 aims at 13 and becomes a jump to the end. At 3 seconds, a
    // step of -5 aims at -2 and is held at 0.
    const double target = mMovie->currentTime() + seconds;
    if (seconds > 0 && target >= mMovie->duration())
        performAction(kGotoEnd);
    else
        mMovie->setMovieTime(std::max(0.0, target));
}

// Does nothing without a movie. Callers refresh the controls themselves, as only the seeks to the
// end do so from here, once their handler runs.
void RKMoviePlayerController::performAction(int code)
{
    if (!mMovie)
        return;
    switch (code) {
    case kPlay:
        // Play at the end starts over from the beginning, as there is nothing left to play from
        // there.
        if (mMovie->currentTime() == mMovie->duration())
            mMovie->gotoBegining();
        mMovie->play();
        break;
    case kPause:
        mMovie->pause();
        break;
    case kStop:
        // The rewind is needed because pausing alone, which is all RKMovie::stop does, would keep
        // the position.
        mMovie->gotoBegining();
        mMovie->pause();
        break;
    case kChangeTime: {
        // The slider runs from 0 to the movie's duration, so its value is already a time in
        // seconds.
        const double value = mProgressSlider->doubleValue();
        // The very end shows no picture in the playback pipeline: a slider at its end goes where the end
        // seek does, and the controls are refreshed when it is made.
        if (value < mMovie->duration()) {
            mMovie->setMovieTime(value);
            break;
        }
        // The handler runs later on the main thread, when this controller may be gone, hence a
        // guarded pointer and not a bare this.
        QPointer<RKMoviePlayerController> self(this);
        mMovie->gotoEndCompletionHandler([self](bool) {
            if (self)
                self->updateUIForAction(kRefresh);
        });
        break;
    }
    case kGotoEnd: {
        QPointer<RKMoviePlayerController> self(this);
        mMovie->gotoEndCompletionHandler([self](bool) {
            if (self)
                self->updateUIForAction(kRefresh);
        });
        break;
    }
    default:
        break;
    }
}

// Brings the controls in line with the movie. It is called after user actions, after seeks to the
// end and on each timer tick, so it must stay cheap and must not command the movie.
void RKMoviePlayerController::updateUIForAction(int code)
{
    if (code == kRefreshNewMovie) {
        mMovieView->setPlayer(mMovie ? mMovie->player() : nullptr);
        // The range is set before the position further down, so that the new movie's time is
        // placed on its own scale.
        mProgressSlider->setMinValue(0.0);
        mProgressSlider->setMaxValue(mMovie ? mMovie->duration() : 0.0);
    }
    const bool playing = mMovie && mMovie->isPlaying();
    // Pictures and timer change only when playing starts or ends, not on every tick. When a movie
    // runs out, the next tick finds it no longer playing, brings the play button back and stops
    // the timer that called it.
    if (playing && mPlayPauseTag == 0) {
        setPlayPauseTag(1);
        setTimerEnabled(true);
    } else if (!playing && mPlayPauseTag == 1) {
        setPlayPauseTag(0);
        setTimerEnabled(false);
    }
    mStop->setEnabled(playing);
    if (!mMovie)
        return;
    const double current = mMovie->currentTime();
    mForward->setEnabled(current != mMovie->duration());
    mRewind->setEnabled(current != 0.0);
    mProgressSlider->setDoubleValue(current);
    mTime->setText(mMovie->currentTimeString());
    updateRemainingPlayTime();
}

void RKMoviePlayerController::updateRemainingPlayTime()
{
    if (!mMovie)
        return;
    // The current time is cut to whole seconds first, so the figure holds still throughout each
    // second. With a duration of 10.6, times from 3.0 to 3.9 all give 7.6, shown as 7; without the
    // cut it would change in the middle of the second.
    const qint64 remaining = qint64(mMovie->duration() - std::trunc(mMovie->currentTime()));
    mRemainingTime->setText(
        QStringLiteral("-%1").arg(StringUtilityMethods::timeFormatFromTimeDuration(remaining)));
}

// Lets go of the movie without rewinding or pausing it and leaves the timer and the observers
// alone, unlike unloadMovieDocumentView.
void RKMoviePlayerController::resetMovie()
{
    mMovie.reset();
    mMovieView->setPlayer(nullptr);
}

// Loading and leaving.

void RKMoviePlayerController::loadPlayerWithMovie(const std::shared_ptr<RKMovie> &movie)
{
    // Trimming is offered only when there is both a movie and a callback to carry it out.
    validateTrimControllAppearance(movie != nullptr && mTrimAction != nullptr);
    // True only after unload has slid the strip away; otherwise the strip is already in place and
    // must not slide in again.
    if (!mIsLoaded) {
        mIsLoaded = true;
        showPlayBackControls(true);
    }
    // Starts from the play state. If the movie is already playing, the refresh below sees the
    // difference, switches to pause and starts the timer.
    setPlayPauseTag(0);
    mMovie = movie;
    updateUIForAction(kRefreshNewMovie);
}

void RKMoviePlayerController::loadImageViewWithImage(const QString &name, bool animated)
{
    unloadMovieDocumentView();
    validatePlayControls(false);
    // Keeps at most one picture in the view. It also shows the movie view again, which is why that
    // view is hidden only further down.
    removeImageView();
    mImageView = new RKImageView(mContentView);
    mImageView->setObjectName(name);
    // The loading picture is a still one here; the flag only says what the picture means.
    Q_UNUSED(animated);
    mImageView->setPixmap(pixmapNamed(name));
    mImageView->adjustSize();
    // Centres the picture by its size hint, so the pixmap must already be set.
    layoutContent();
    // The picture stands alone: no frame of a movie shown before stays behind it.
    mMovieView->hide();
    mImageView->show();
}

// Does no harm without a picture, as deleting null has no effect; the movie view is shown either
// way.
void RKMoviePlayerController::removeImageView()
{
    delete mImageView;
    mImageView = nullptr;
    mMovieView->show();
}

void RKMoviePlayerController::unloadMovieDocumentView()
{
    // Must come before the release, because performAction does nothing once mMovie is empty. The
    // movie is shared, so another holder could keep it playing after this view has let go.
    performAction(kStop);
    mMovie.reset();
    mMovieView->setPlayer(nullptr);
    // Stopped by hand because no refresh follows that would notice the end of playing.
    setTimerEnabled(false);
    observeMainWindow(false);
}

// Clears the slider and both times whatever the flag is, so a call after a movie has been loaded
// would wipe its readouts until the next refresh.
void RKMoviePlayerController::validatePlayControls(bool flag)
{
    for (QWidget *control :
         std::initializer_list<QWidget *>{mRewind, mForward, mStop, mPlayPause, mProgressSlider})
        control->setEnabled(flag);
    mProgressSlider->setDoubleValue(0.0);
    mTime->setText(kZeroTime);
    mRemainingTime->setText(kZeroTime);
}

void RKMoviePlayerController::validateTrimControllAppearance(bool flag)
{
    mTrimControl->setVisible(flag);
}

void RKMoviePlayerController::setTimerEnabled(bool flag)
{
    if (flag) {
        // Starting a running QTimer begins its interval anew, so one already active is left alone.
        if (!mTimer.isActive())
            mTimer.start();
    } else {
        mTimer.stop();
    }
}

void RKMoviePlayerController::observeMainWindow(bool flag)
{
    // Makes repeated calls harmless: loading one movie after another does not register the
    // handlers twice.
    if (flag == mObservingMainWindow)
        return;
    mObservingMainWindow = flag;
    auto &center = platform::NotificationCenter::defaultCenter();
    if (!flag) {
        center.removeObserver(this, MainWindowDidHideNotification);
        center.removeObserver(this, MainWindowDidUnHideNotification);
        return;
    }
    // Hiding the window stops the movie and rewinds it, so the position is not kept for when the
    // window returns.
    center.addObserver(
        MainWindowDidHideNotification, nullptr, [this](const platform::Notification &) { stop(); }, this);
    // The empty handler means that a movie does not resume when the window comes back.
    center.addObserver(
        MainWindowDidUnHideNotification, nullptr, [](const platform::Notification &) {}, this);
}

// The strip of controls slides in along the bottom edge and out below it.

void RKMoviePlayerController::showPlayBackControls(bool flag)
{
    if (flag) {
        setPlayControlsWithAnimDelay(kSlideMilliseconds / 1000.0);
        return;
    }
    const QRect bounds = mContentView->rect();
    // QRect's bottom is its last row, so one is added to get just past it: in a view 300 high,
    // bottom is 299 and the hidden strip starts at 300.
    animateStripTo(QRect(bounds.left(), bounds.bottom() + 1, bounds.width(), kStripHeight),
                   kSlideMilliseconds);
}

void RKMoviePlayerController::animateStripTo(const QRect &frame, int milliseconds)
{
    if (mStripAnimation)
        mStripAnimation->stop();
    // No start value is given, so the slide begins from wherever the strip is, even when an
    // earlier slide was cut short.
    mStripAnimation = new QPropertyAnimation(mControlsContainer, "geometry", mControlsContainer);
    mStripAnimation->setDuration(milliseconds);
    mStripAnimation->setEndValue(frame);
    mStripAnimation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The seconds are the length of the slide, not a wait before it. Zero or less puts the strip in
// place at once.
void RKMoviePlayerController::setPlayControlsWithAnimDelay(double seconds)
{
    const QRect bounds = mContentView->rect();
    const QRect shown(bounds.left(), bounds.bottom() + 1 - kStripHeight, bounds.width(), kStripHeight);
    if (seconds <= 0) {
        mControlsContainer->setGeometry(shown);
        return;
    }
    // The strip is put below the edge first, so sliding in starts from fully hidden. In a view 300
    // high it travels from 300 up to 260.
    mControlsContainer->setGeometry(shown.translated(0, kStripHeight));
    animateStripTo(shown, int(seconds * 1000));
}

void RKMoviePlayerController::layoutContent()
{
    const QRect bounds = mContentView->rect();
    // Leaves one point free at the left, top and right and ends where the strip begins, so the
    // strip does not cover the picture.
    mMovieView->setGeometry(bounds.adjusted(1, 1, -1, -kStripHeight));
    const QRect shown(bounds.left(), bounds.bottom() + 1 - kStripHeight, bounds.width(), kStripHeight);
    const QRect hidden = shown.translated(0, kStripHeight);
    // A slide under way when the view changes size ends where the new size puts the strip.
    if (mStripAnimation && mStripAnimation->state() == QAbstractAnimation::Running)
        mStripAnimation->setEndValue(mIsLoaded ? shown : hidden);
    else
        mControlsContainer->setGeometry(mIsLoaded ? shown : hidden);
    if (mImageView) {
        // Centred, with flexible margins on every side.
        QRect frame(QPoint(), mImageView->sizeHint());
        frame.moveCenter(bounds.center());
        mImageView->setGeometry(frame);
    }
}

bool RKMoviePlayerController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mContentView && event->type() == QEvent::Resize)
        layoutContent();
    // The resize is only observed; passing it on to the base class lets the content view handle it
    // as usual.
    return QObject::eventFilter(watched, event);
}
