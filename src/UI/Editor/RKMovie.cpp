#include "UI/Editor/RKMovie.h"

#include "Document/RKXmlWriter.h"
#include "Global Declarations/RKUtilities.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Media/MovieFile.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <cmath>

Q_LOGGING_CATEGORY(lcMovie, "ravik.movie")

namespace {
constexpr double kEndMargin = 0.001;

// How far before the end the end is shown from: inside the last frame, whose start a paused pipeline
// can seek to, while a seek to its last millisecond may show a frame from elsewhere.
double endMargin(const platform::MovieFile *asset)
{
    const platform::MediaTrack *video = asset ? asset->videoTrack() : nullptr;
    return video && video->frameRate > 0 ? std::max(kEndMargin, 0.5 / video->frameRate) : kEndMargin;
}
} // namespace

RKMovie::RKMovie() = default;

RKMovie::RKMovie(const QString &filePath) : mMovieName(QFileInfo(filePath).fileName()), mMoviePath(filePath)
{
}

RKMovie::~RKMovie()
{
    releasePlayer();
}

void RKMovie::releasePlayer()
{
    if (!mPlayer)
        return;
    // A playing pipeline keeps the sound device; stop it and let go of the output before the player goes.
    QObject::disconnect(mPlayer.get(), nullptr, nullptr, nullptr);
    mPendingPosition.reset();
    auto finish = [player = mPlayer.release(), audio = mAudioOutput.release()] {
        player->stop();
        player->setAudioOutput(nullptr);
        player->setVideoOutput(nullptr);
        delete player;
        delete audio;
    };
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        finish();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), finish, Qt::QueuedConnection);
}

// Questions about a file.

QImage RKMovie::thumbnailAtPath(const QString &path)
{
    std::unique_ptr<platform::MovieFile> movie = platform::MovieFile::open(path);
    return movie ? movie->frameAtTime(0.0) : QImage();
}

double RKMovie::movieDuration(const QString &path)
{
    std::unique_ptr<platform::MovieFile> movie = platform::MovieFile::open(path);
    return movie ? movie->duration().seconds() : 0.0;
}

QString RKMovie::movieDurationString(const QString &path)
{
    return stringFromTimeInterval(movieDuration(path));
}

QSizeF RKMovie::movieDimension(const QString &path)
{
    std::unique_ptr<platform::MovieFile> movie = platform::MovieFile::open(path);
    return movie ? movie->naturalSize() : QSizeF(0, 0);
}

// Loading.

void RKMovie::loadMovieWithCompletionHandler(std::function<void(const platform::Error &)> handler)
{
    std::weak_ptr<RKMovie> weak = weak_from_this();
    if (weak.expired()) {
        qCWarning(lcMovie) << "A movie not held by a shared pointer cannot be loaded";
        return;
    }
    const QString path = mMoviePath;
    QThreadPool::globalInstance()->start([weak, path, handler = std::move(handler)] {
        platform::Error error;
        std::shared_ptr<platform::MovieFile> asset = platform::MovieFile::open(path, &error);
        if (asset)
            asset->isPlayable(&error);
        platform::onMainThread([weak, asset, error, handler] {
            std::shared_ptr<RKMovie> movie = weak.lock();
            if (!movie)
                return;
            movie->mActiveAsset = asset;
            // The player is made whatever the file's state, as the caller may still show its controls.
            movie->loadPlayer();
            handler(error);
        });
    });
}

void RKMovie::loadPlayer()
{
    releasePlayer();
    mPlayer = std::make_unique<QMediaPlayer>();
    mAudioOutput = std::make_unique<QAudioOutput>();
    mPlayer->setAudioOutput(mAudioOutput.get());
    // A seek asked for while the pipeline still starts is made once the player can seek.
    QObject::connect(mPlayer.get(), &QMediaPlayer::seekableChanged, mPlayer.get(), [this](bool seekable) {
        if (seekable && mPendingPosition) {
            mPlayer->setPosition(*mPendingPosition);
            mPendingPosition.reset();
        }
    });
    mPlayer->setSource(QUrl::fromLocalFile(mMoviePath));
    // Like a movie view, a loaded player stands paused on its first frame rather than stopped.
    mPlayer->pause();
}

// Transport.

void RKMovie::play()
{
    if (mPlayer)
        mPlayer->play();
}

void RKMovie::pause()
{
    if (mPlayer)
        mPlayer->pause();
}

void RKMovie::stop()
{
    pause();
}

void RKMovie::changePlayRate(double rate)
{
    if (!mPlayer)
        return;
    if (rate == 0.0) {
        mPlayer->pause();
        return;
    }
    mPlayer->setPlaybackRate(rate);
    mPlayer->play();
}

double RKMovie::playRate() const
{
    return isPlaying() ? mPlayer->playbackRate() : 0.0;
}

double RKMovie::volume() const
{
    return mAudioOutput ? mAudioOutput->volume() : 0.0;
}

void RKMovie::setVolume(double volume)
{
    if (mAudioOutput)
        mAudioOutput->setVolume(float(std::clamp(volume, 0.0, 1.0)));
}

void RKMovie::seekTo(double seconds)
{
    if (!mPlayer)
        return;
    if (mPlayer->playbackState() == QMediaPlayer::StoppedState)
        mPlayer->pause();
    // The time is first made a count of the file's own units, as the asset counts it; the player takes
    // milliseconds.
    const int timescale = mActiveAsset ? mActiveAsset->duration().timescale : 0;
    const platform::MediaTime time =
        platform::MediaTime::fromSeconds(seconds, timescale > 0 ? timescale : 1000);
    const qint64 position = qint64(std::llround(time.seconds() * 1000.0));
    if (mPlayer->isSeekable())
        mPlayer->setPosition(position);
    else
        mPendingPosition = position;
}

void RKMovie::setMovieTime(double seconds)
{
    seekTo(seconds);
}

double RKMovie::currentTime() const
{
    if (!mPlayer)
        return 0.0;
    const double seconds = (mPendingPosition ? *mPendingPosition : mPlayer->position()) / 1000.0;
    // The end is shown from its last millisecond (see gotoEndCompletionHandler) and counts as the end.
    const double end = duration();
    return end > 0.0 && seconds >= end - endMargin(mActiveAsset.get()) ? end : seconds;
}

double RKMovie::duration() const
{
    return mActiveAsset ? mActiveAsset->duration().seconds() : 0.0;
}

QString RKMovie::currentTimeString() const
{
    return stringFromTimeInterval(currentTime());
}

void RKMovie::gotoBegining()
{
    seekTo(0.0);
}

void RKMovie::gotoEndCompletionHandler(std::function<void(bool)> handler)
{
    const bool seekable = mPlayer && mPlayer->isSeekable();
    // A seek to the very end shows no picture at all in the playback pipeline; the last millisecond
    // still shows the last frame.
    seekTo(std::max(0.0, duration() - endMargin(mActiveAsset.get())));
    if (handler)
        platform::onMainThread([handler = std::move(handler), seekable] { handler(seekable); });
}

bool RKMovie::isPlaying() const
{
    return mPlayer && mPlayer->playbackState() == QMediaPlayer::PlayingState &&
           mPlayer->playbackRate() != 0.0;
}

// Document XML.

void RKMovie::serializeWithObject(RKXmlWriter &writer) const
{
    writer.setStringAttribute(kVideoName, mMovieName);
}

void RKMovie::setAttributes(const platform::XmlAttributes &attributes)
{
    mMovieName = attributes.value(kVideoName);
}
