#include "UI/Properties/Panels/RKEffectPreviewPass.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// Pixels of one colour; the first render waits until the test opens the gate (at most ten seconds, so
// that a pass made on the main thread fails instead of hanging), and every render is counted.
class GatedColour : public platform::CIImageProvider {
public:
    explicit GatedColour(QRgb colour, bool gated = false) : mColour(colour), mGated(gated) {}

    QImage render(const QRect &region) const override
    {
        mEntered = true;
        if (mGated) {
            std::unique_lock lock(mMutex);
            mOpenedInTime = mOpened.wait_for(lock, std::chrono::seconds(10), [this] { return mOpen; });
        }
        mOffTheMainThread = QThread::currentThread() != QCoreApplication::instance()->thread();
        ++mRenders;
        QImage picture(region.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(mColour);
        return picture;
    }
    void open() const
    {
        {
            std::lock_guard lock(mMutex);
            mOpen = true;
        }
        mOpened.notify_all();
    }
    int renders() const { return mRenders; }
    bool entered() const { return mEntered; }
    bool openedInTime() const { return mOpenedInTime; }
    bool renderedOffTheMainThread() const { return mOffTheMainThread; }

private:
    QRgb mColour;
    bool mGated;
    mutable std::mutex mMutex;
    mutable std::condition_variable mOpened;
    mutable bool mOpen = false;
    mutable std::atomic<bool> mEntered{false};
    mutable std::atomic<bool> mOpenedInTime{false};
    mutable std::atomic<bool> mOffTheMainThread{false};
    mutable std::atomic<int> mRenders{0};
};

platform::CIImage recipeOf(const std::shared_ptr<const GatedColour> &provider)
{
    return platform::CIImage::imageWithProvider(provider, QRectF(0, 0, 4, 3));
}

struct Delivered {
    QStringList ids;
    QList<QRgb> colours;
    int finished = 0;
};

RKEffectPreviewPass::Ready recordInto(Delivered &delivered)
{
    return [&delivered](const QString &itemId, const QImage &preview) {
        delivered.ids << itemId;
        delivered.colours << (preview.isNull() ? 0 : preview.pixel(0, 0));
    };
}

// Lets the workers of the global pool end, then runs what they handed to the main thread.
void settleWorkers()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

TEST(EffectPreviewPass, PreviewsAreMadeOnAWorkerAndHandedToTheMainThreadOneByOneInOrder)
{
    const auto first = std::make_shared<const GatedColour>(qRgb(200, 0, 0), true);
    const auto second = std::make_shared<const GatedColour>(qRgb(0, 200, 0));
    RKEffectPreviewPass pass;
    Delivered delivered;
    pass.start({{QStringLiteral("6"), recipeOf(first)},
                {QStringLiteral("7"), platform::CIImage()},
                {QStringLiteral("8"), recipeOf(second)}},
               recordInto(delivered), [&] { ++delivered.finished; });
    // start came back while the first preview is still being made: nothing shown yet.
    EXPECT_TRUE(pass.isRunning());
    EXPECT_TRUE(delivered.ids.isEmpty());
    first->open();
    ASSERT_TRUE(testsupport::spinUntil([&] { return delivered.finished == 1; }));
    EXPECT_TRUE(first->openedInTime());
    EXPECT_TRUE(first->renderedOffTheMainThread());
    EXPECT_EQ(delivered.ids, (QStringList{"6", "7", "8"}));
    // A recipe that gives nothing is handed on as no picture.
    EXPECT_EQ(delivered.colours, (QList<QRgb>{qRgb(200, 0, 0), 0, qRgb(0, 200, 0)}));
    EXPECT_FALSE(pass.isRunning());
    settleWorkers();
    EXPECT_EQ(delivered.finished, 1);
}

TEST(EffectPreviewPass, APassWithNothingToMakeFinishesOnTheMainThread)
{
    RKEffectPreviewPass pass;
    int finished = 0;
    pass.start({}, {}, [&] { ++finished; });
    EXPECT_EQ(finished, 0);
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished == 1; }));
    EXPECT_FALSE(pass.isRunning());
}

// Starting again, cancelling and the pass going away each drop the pass that runs: what it finished is
// never handed on, and what it had still to make is not made.
TEST(EffectPreviewPass, ThePassThatRunsIsDroppedWhenStartedAgainCancelledOrGone)
{
    enum class Drop { StartAgain, Cancel, Destroy };
    for (const Drop drop : {Drop::StartAgain, Drop::Cancel, Drop::Destroy}) {
        SCOPED_TRACE(int(drop));
        const auto gated = std::make_shared<const GatedColour>(qRgb(200, 0, 0), true);
        const auto later = std::make_shared<const GatedColour>(qRgb(0, 0, 200));
        auto pass = std::make_unique<RKEffectPreviewPass>();
        Delivered stale, fresh;
        pass->start({{QStringLiteral("6"), recipeOf(gated)}, {QStringLiteral("7"), recipeOf(later)}},
                    recordInto(stale), [&] { ++stale.finished; });
        // Dropped while its first preview is being made.
        ASSERT_TRUE(testsupport::spinUntil([&] { return gated->entered(); }));
        const auto replacement = std::make_shared<const GatedColour>(qRgb(0, 200, 0));
        if (drop == Drop::StartAgain)
            pass->start({{QStringLiteral("6"), recipeOf(replacement)}}, recordInto(fresh),
                        [&] { ++fresh.finished; });
        else if (drop == Drop::Cancel)
            pass->cancel();
        else
            pass.reset();
        EXPECT_TRUE(!pass || pass->isRunning() == (drop == Drop::StartAgain));
        gated->open();
        settleWorkers();
        EXPECT_TRUE(gated->openedInTime());
        EXPECT_TRUE(stale.ids.isEmpty());
        EXPECT_EQ(stale.finished, 0);
        EXPECT_EQ(later->renders(), 0);
        if (drop == Drop::StartAgain) {
            EXPECT_EQ(fresh.ids, QStringList{"6"});
            EXPECT_EQ(fresh.colours, QList<QRgb>{qRgb(0, 200, 0)});
            EXPECT_EQ(fresh.finished, 1);
            EXPECT_FALSE(pass->isRunning());
        }
    }
}

} // namespace
