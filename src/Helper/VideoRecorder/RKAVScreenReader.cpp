#include "Helper/VideoRecorder/RKAVScreenReader.h"

#include "Platform/Audio/AudioTypes.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/SerialQueue.h"
#include "Platform/WindowServer/InputMonitor.h"
#include "Platform/WindowServer/WindowServer.h"

#include <QLoggingCategory>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcScreenReader, "ravik.helper.screenreader")

namespace {

constexpr qint64 kNanosecondsPerSecond = 1000000000;
// How long a click ring stays after the button came up.
constexpr qint64 kClickRingTime = kNanosecondsPerSecond / 3;
// Grabs that may fail in a row (the server busy with a mode change) before the display counts as gone.
constexpr int kFailedGrabLimit = 10;

bool samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    const qsizetype rowBytes = qsizetype(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(rowBytes)) != 0)
            return false;
    return true;
}

} // namespace

RKAVScreenReader::PreparedGrabs::~PreparedGrabs()
{
    if (mWorker.joinable())
        mWorker.join();
}

std::unique_ptr<RKAVScreenReader::PreparedGrabs> RKAVScreenReader::prepareGrabs(const QVariantMap &info)
{
    RKAVScreenReader reader;
    if (!reader.takeInfo(info))
        return nullptr;
    std::unique_ptr<PreparedGrabs> prepared(new PreparedGrabs);
    prepared->mArea = reader.grabRectInDisplaySpace();
    PreparedGrabs *raw = prepared.get();
    // The prepared object outlives the thread: its destructor joins it.
    raw->mWorker = std::thread([raw, name = reader.mDisplayName, ratio = reader.mPixelRatio] {
        raw->mServer = platform::WindowServer::connect(name);
        if (!raw->mServer)
            return;
        raw->mServer->setDevicePixelRatio(ratio);
        raw->mServer->reserveDisplayImages(raw->mArea, kQueuedFrameLimit + 1);
    });
    return prepared;
}

bool RKAVScreenReader::takeInfo(const QVariantMap &info)
{
    const int fps = info.value(kRecordFPS).toInt();
    if (fps <= 0) {
        qCWarning(lcScreenReader) << "no recording at" << fps << "frames per second";
        return false;
    }
    const std::shared_ptr<platform::WindowServer> server = platform::WindowServer::shared();
    if (!server)
        return false;
    mCaptureRect = info.value(kRecordAreaInView).toRectF();
    mDisplay = platform::DisplayID(info.value(kReaderDisplayID).toLongLong());
    const platform::DisplayInfo display = mDisplay ? server->display(mDisplay) : server->mainDisplay();
    if (!display.displayID) {
        qCWarning(lcScreenReader) << "no display" << mDisplay << "to record";
        return false;
    }
    mDisplay = display.displayID;
    mDisplayBounds = display.bounds;
    mDisplayName = server->displayName();
    mFollowMouseCursor = info.value(kFollowMouseCursor).toBool();
    mCaptureMouseCursor = info.value(kCaptureMouseCursor).toBool();
    mHighlightClicks = info.value(kHeighlightMouseCursor).toBool();
    mRemoveDuplicateFrame = info.value(kRemoveDuplicateFrame).toBool();
    mFrameRate = fps;
    mPixelRatio = server->devicePixelRatio();
    mScaleFactor = mPixelRatio >= 2.0 ? 2.0 : 1.0;
    return true;
}

std::unique_ptr<RKAVScreenReader> RKAVScreenReader::initWithInfo(const QVariantMap &info)
{
    std::unique_ptr<RKAVScreenReader> reader(new RKAVScreenReader);
    if (!reader->takeInfo(info))
        return nullptr;
    const std::shared_ptr<platform::WindowServer> server = platform::WindowServer::shared();
    reader->mVideoQueue =
        std::make_unique<platform::SerialQueue>(QStringLiteral("com.brightfold.subsystem.video"));
    if (reader->mHighlightClicks) {
        reader->mClickMonitor = platform::InputMonitor::create(server, server->displayName());
        if (reader->mClickMonitor) {
            RKAVScreenReader *self = reader.get();
            reader->mClickMonitor->setHandler([self](const platform::InputEvent &event) {
                if (event.button != 1)
                    return;
                std::lock_guard<std::mutex> guard(self->mClickLock);
                if (event.type == platform::InputEvent::Type::MouseDown) {
                    self->mClicks.push_back({event.location, qint64(platform::audio::hostTimeNow()), true});
                } else if (event.type == platform::InputEvent::Type::MouseUp) {
                    for (Click &click : self->mClicks)
                        if (click.held) {
                            click.held = false;
                            click.time = qint64(platform::audio::hostTimeNow());
                        }
                }
            });
        } else {
            qCWarning(lcScreenReader) << "no input monitor: clicks are not shown";
        }
    }
    return reader;
}

RKAVScreenReader::~RKAVScreenReader()
{
    *mAlive = false;
    stop();
    mClickMonitor.reset();
    mVideoQueue.reset(); // runs what is queued: to nobody, the creator is cleared
}

void RKAVScreenReader::start()
{
    if (mRunning)
        return;
    mStopping = false;
    mRunning = true;
    mGrabThread = std::thread([this] { grabLoop(); });
}

void RKAVScreenReader::stop()
{
    if (mGrabThread.joinable()) {
        mStopping = true;
        mFlow.notify_all();
        mGrabThread.join();
    }
    mRunning = false;
    // Frames already queued go to nobody, and none is being delivered once this returns.
    setCreator(nullptr);
    if (mVideoQueue)
        mVideoQueue->sync([] {});
}

void RKAVScreenReader::setCreator(RKVideoCreator *creator)
{
    std::lock_guard<std::mutex> guard(mLock);
    mCreator = creator;
}

RKVideoCreator *RKAVScreenReader::creator() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mCreator;
}

void RKAVScreenReader::pauseOrResumeRecording(int state)
{
    pauseOrResumeRecording(state, qint64(platform::audio::hostTimeNow()));
}

void RKAVScreenReader::pauseOrResumeRecording(int state, qint64 time)
{
    std::lock_guard<std::mutex> guard(mLock);
    mRecordingState = state;
    // Decided by when a frame was grabbed, not when it arrives here: the sound is cut at the same instant.
    if (state == 1)
        mTimeline->pause(time);
    else if (state == 2)
        mTimeline->resume(time);
}

void RKAVScreenReader::setTimeline(std::shared_ptr<RKRecordingTimeline> timeline)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (timeline)
        mTimeline = std::move(timeline);
}

int RKAVScreenReader::recordingState() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mRecordingState;
}

QRectF RKAVScreenReader::captureRect() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mCaptureRect;
}

void RKAVScreenReader::updateMouseToPoint(QPointF point)
{
    std::lock_guard<std::mutex> guard(mLock);
    mCaptureRect.moveTo(point);
}

QRectF RKAVScreenReader::grabRectInDisplaySpace() const
{
    if (mFollowMouseCursor)
        return mDisplayBounds;
    // The area is measured from the display's lower-left corner; display space runs down from its top.
    const QRectF area = captureRect();
    return QRectF(mDisplayBounds.x() + area.x(), mDisplayBounds.bottom() - area.y() - area.height(),
                  area.width(), area.height());
}

void RKAVScreenReader::drawClickRings(QImage &image, const QRectF &grabbed)
{
    const double ratio = mPixelRatio;
    const qint64 now = qint64(platform::audio::hostTimeNow());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 200, 0, 220), 3.0 * ratio));
    painter.setBrush(QColor(255, 200, 0, 70));
    std::lock_guard<std::mutex> guard(mClickLock);
    while (!mClicks.empty() && !mClicks.front().held && now - mClicks.front().time > kClickRingTime)
        mClicks.pop_front();
    for (const Click &click : mClicks)
        painter.drawEllipse((click.location - grabbed.topLeft()) * ratio, 18.0 * ratio, 18.0 * ratio);
}

void RKAVScreenReader::grabLoop()
{
    // The grabs run over a connection of this thread's own: the program's shared one belongs to the main
    // thread. One prepared during the countdown comes with the memory of the first pictures.
    std::shared_ptr<platform::WindowServer> server;
    if (mPreparedGrabs) {
        if (mPreparedGrabs->mWorker.joinable())
            mPreparedGrabs->mWorker.join();
        if (mPreparedGrabs->mArea == grabRectInDisplaySpace())
            server = std::move(mPreparedGrabs->mServer);
        mPreparedGrabs.reset();
    }
    if (!server)
        server = platform::WindowServer::connect(mDisplayName);
    if (!server) {
        reportFailure();
        return;
    }
    server->setDevicePixelRatio(mPixelRatio);
    // The pictures in flight at most, those waiting for the creator and the one being grabbed, unless
    // the countdown made them.
    server->reserveDisplayImages(grabRectInDisplaySpace(), kQueuedFrameLimit + 1);
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::nanoseconds(kNanosecondsPerSecond / mFrameRate);
    auto next = Clock::now();
    int failures = 0;
    qint64 previousGrabTime = -1;
    QImage previous;
    while (!mStopping) {
        {
            std::unique_lock<std::mutex> lock(mFlowLock);
            if (mFlow.wait_until(lock, next, [this] { return mStopping.load(); }))
                break;
        }
        next += interval;
        const QRectF area = grabRectInDisplaySpace();
        const qint64 time = qint64(platform::audio::hostTimeNow());
        // The encoder ignores alpha: the pass that makes every pixel opaque is saved. The pointer comes in
        // the grab's round trip.
        platform::CursorImage cursor;
        QImage image = server->displayImage(area, false, mCaptureMouseCursor ? &cursor : nullptr);
        if (image.isNull() || !server->display(mDisplay).displayID) {
            // A display that went away ends the recording; a grab that fails now and then is skipped.
            if (!server->display(mDisplay).displayID || ++failures >= kFailedGrabLimit) {
                qCWarning(lcScreenReader) << "display" << mDisplay << "can no longer be recorded";
                reportFailure();
                return;
            }
            continue;
        }
        failures = 0;
        ++mGrabbed;
        if (previousGrabTime >= 0)
            mMissed += std::max<qint64>(
                0, std::llround(double(time - previousGrabTime) / double(interval.count())) - 1);
        previousGrabTime = time;
        // Drawn in device pixels, as the cursor's picture comes.
        image.setDevicePixelRatio(1.0);
        if (mHighlightClicks)
            drawClickRings(image, area);
        if (!cursor.isNull()) {
            QPainter painter(&image);
            painter.drawImage((cursor.location - area.topLeft()) * mPixelRatio - QPointF(cursor.hotSpot),
                              cursor.image);
        }
        if (mRemoveDuplicateFrame) {
            if (!previous.isNull() && samePixels(previous, image))
                continue;
            previous = image.copy(); // the grabbed picture's memory goes back to the grab
        }
        {
            // Back-pressure: wait while the creator still has frames to take.
            std::unique_lock<std::mutex> lock(mFlowLock);
            mFlow.wait(lock, [this] { return mStopping || mQueuedFrames < kQueuedFrameLimit; });
            if (mStopping)
                break;
            ++mQueuedFrames;
        }
        image.setDevicePixelRatio(mPixelRatio);
        mVideoQueue->async([this, frame = RKVideoSample{std::move(image), time}]() mutable {
            captureOutput(std::move(frame));
            {
                std::lock_guard<std::mutex> lock(mFlowLock);
                --mQueuedFrames;
            }
            mFlow.notify_all();
        });
        // A grab slower than the frame rate does not make up the frames it missed.
        if (next < Clock::now())
            next = Clock::now();
    }
}

void RKAVScreenReader::captureOutput(RKVideoSample frame)
{
    RKVideoCreator *creator = nullptr;
    {
        std::lock_guard<std::mutex> guard(mLock);
        totalRecordedTimeStamp = frame.presentationTime;
        const std::optional<qint64> movieTime = mTimeline->movieTime(frame.presentationTime);
        if (!movieTime)
            return; // grabbed while paused
        actualTimestamp = *movieTime;
        frame.presentationTime = actualTimestamp;
        creator = mCreator;
    }
    if (!creator)
        return;
    ++mDelivered;
    // Stop clears the creator and then waits for this queue, so a creator seen here outlives the call.
    if (mFollowMouseCursor)
        creator->didCaptureVideoFrameWithFollowMouseCursor(frame);
    else
        creator->didCaptureVideoFrame(frame);
}

void RKAVScreenReader::reportFailure()
{
    std::weak_ptr<std::atomic<bool>> alive = mAlive;
    platform::onMainThread([this, alive] {
        const auto flag = alive.lock();
        if (!flag || !*flag || !mFailureHandler)
            return;
        const std::function<void()> handler = std::move(mFailureHandler);
        mFailureHandler = nullptr;
        handler();
    });
}
