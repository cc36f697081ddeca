// The draft of a capture's PNG made while the capture waits: rounds of grabs, each taking from the one
// before what did not change, ended by the capture before its own grab.
#include "Helper/RKPictureDraft.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using platform::PngEncoder;

namespace {

// A picture of several blocks of rows, one of its rows changed when asked.
QImage screen(int changedRow = -1)
{
    QImage image(800, 800, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 0xff, (x >> 2) & 0xff, y == changedRow ? 255 : (y * 3) & 0xff);
    }
    return image;
}

// Grabs that the test lets through one at a time, so it knows what each round saw.
class Grabs {
public:
    QImage next()
    {
        std::unique_lock<std::mutex> lock(mLock);
        ++mWaiting;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mAllowed > 0; });
        --mAllowed;
        --mWaiting;
        ++mDone;
        return mPictures.isEmpty() ? QImage() : mPictures.takeFirst();
    }
    // Lets one grab return picture; waits until a grab asks for it.
    void give(const QImage &picture)
    {
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [this] { return mWaiting > 0; });
        mPictures.append(picture);
        ++mAllowed;
        mChanged.notify_all();
    }
    // Waits until the draft asks for its next grab, that is until the round before is encoded.
    void waitForNextGrab()
    {
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [this] { return mWaiting > 0 && mAllowed == 0; });
    }
    int done()
    {
        const std::lock_guard<std::mutex> lock(mLock);
        return mDone;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    QList<QImage> mPictures;
    int mWaiting = 0;
    int mAllowed = 0;
    int mDone = 0;
};

} // namespace

// Each round takes from the one before every block that did not change; after the stop no grab starts,
// and the encoding is the last round's: the picture grabbed then is encoded from it to a fresh encoding's
// bytes.
TEST(RKPictureDraftTest, RoundsTakeWhatDidNotChangeAndTheStopEndsThem)
{
    Grabs grabs;
    auto draft = RKPictureDraft::start([&grabs] { return grabs.next(); });
    grabs.give(screen());
    grabs.waitForNextGrab();
    grabs.give(screen(350)); // one row in the middle changes
    grabs.waitForNextGrab();
    std::thread stopper([&] { draft->stop(); });
    // The stop waits for the grab in progress, which the test lets through.
    grabs.give(screen(350));
    stopper.join();
    const auto encoding = draft->encoding();
    ASSERT_TRUE(encoding);
    EXPECT_EQ(grabs.done(), 3) << "no grab after the stop";
    ASSERT_GT(PngEncoder::blockCount(*encoding), 2);
    EXPECT_EQ(PngEncoder::blocksTaken(*encoding), PngEncoder::blockCount(*encoding))
        << "the third round saw what the second did";

    const QImage captured = screen(799);
    QByteArray fromDraft;
    ASSERT_TRUE(PngEncoder().encode(
        captured,
        [&](const char *data, qsizetype size) {
            fromDraft.append(data, size);
            return true;
        },
        encoding.get()));
    EXPECT_EQ(fromDraft, PngEncoder().encode(captured));
}

// A stop before the first grab returns at once, and a grab that finds no picture ends the drafting: there
// is then no draft, and nothing waits for one.
TEST(RKPictureDraftTest, WithoutAPictureThereIsNoDraft)
{
    std::atomic<int> grabbed{0};
    auto empty = RKPictureDraft::start([&] {
        ++grabbed;
        return QImage();
    });
    ASSERT_TRUE(testsupport::spinUntil([&] { return grabbed > 0; }));
    EXPECT_FALSE(empty->encoding());
    EXPECT_EQ(grabbed, 1) << "the drafting ended at the grab that found no picture";

    Grabs grabs;
    auto stopped = RKPictureDraft::start([&grabs] { return grabs.next(); });
    grabs.waitForNextGrab();
    std::thread stopper([&] { stopped->stop(); });
    grabs.give(QImage());
    stopper.join();
    EXPECT_FALSE(stopped->encoding());
}
