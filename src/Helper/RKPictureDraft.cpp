/*
 * Runs a loop on a worker thread that grabs a picture, encodes it and publishes the result for
 * another thread to collect. start() launches run(), which stores each round's draft in mLatest;
 * stop() ends the grabbing, and encoding() stops the loop, waits for mDone and returns that draft.
 * mLock guards the flags and mLatest, and the waits sleep on mChanged.
 */
#include "Helper/RKPictureDraft.h"

#include <chrono>

namespace {

// A screen that did not change between two rounds is looked at again only after this pause: grabbing a
// still screen without end would only keep the window server busy.
constexpr std::chrono::milliseconds kStillScreenPause(25);

} // namespace

std::shared_ptr<RKPictureDraft> RKPictureDraft::start(std::function<QImage()> grab)
{
    std::shared_ptr<RKPictureDraft> draft(new RKPictureDraft);
    // The thread gets a raw pointer: with a shared one it could be the last owner, and the
    // destructor would then join its own thread.
    draft->mThread = std::thread([raw = draft.get(), grab = std::move(grab)] { raw->run(grab); });
    return draft;
}

RKPictureDraft::~RKPictureDraft()
{
    stop();
    if (mThread.joinable())
        mThread.join();
}

void RKPictureDraft::run(const std::function<QImage()> &grab)
{
    const platform::PngEncoder encoder;
    std::shared_ptr<const platform::PngEncoder::Draft> latest;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mLock);
            if (mStopped)
                break;
            mGrabbing = true;
        }
        const QImage picture = grab();
        {
            const std::lock_guard<std::mutex> lock(mLock);
            mGrabbing = false;
        }
        mChanged.notify_all();
        std::shared_ptr<const platform::PngEncoder::Draft> next =
            picture.isNull() ? nullptr : encoder.draft(picture, latest.get());
        if (!next)
            break;
        // Every block taken over from the last draft means an unchanged screen; the first round
        // has nothing to compare with, so it never pauses.
        const bool still =
            latest && platform::PngEncoder::blocksTaken(*next) == platform::PngEncoder::blockCount(*next);
        latest = std::move(next);
        std::unique_lock<std::mutex> lock(mLock);
        mLatest = latest;
        if (still)
            mChanged.wait_for(lock, kStillScreenPause, [this] { return mStopped; });
    }
    {
        const std::lock_guard<std::mutex> lock(mLock);
        mDone = true;
    }
    mChanged.notify_all();
}

void RKPictureDraft::stop()
{
    std::unique_lock<std::mutex> lock(mLock);
    mStopped = true;
    mChanged.notify_all();
    mChanged.wait(lock, [this] { return !mGrabbing; });
}

std::shared_ptr<const platform::PngEncoder::Draft> RKPictureDraft::encoding()
{
    stop();
    std::unique_lock<std::mutex> lock(mLock);
    mChanged.wait(lock, [this] { return mDone; });
    return mLatest;
}
