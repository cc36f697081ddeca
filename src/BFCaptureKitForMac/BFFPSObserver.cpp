/*
 * Decides for each incoming picture whether the preview shows it, from a rate looked up by machine
 * model. The rate fixes the shortest allowed gap between two pictures; one that arrives sooner is
 * dropped, and so are its followers until a key frame. The calls must follow the order of the
 * pictures, since each is compared with the one before.
 */
#include "BFCaptureKitForMac/BFFPSObserver.h"

#include "BFCaptureKitForMac/BFCaptureKit.h"
#include "Platform/System/MachineIdentity.h"

#include <QStringList>

#include <utility>
#include <vector>

BFFPSObserver::BFFPSObserver() : BFFPSObserver(machineModel())
{
}

BFFPSObserver::BFFPSObserver(const QString &model) : mTargetFps(targetFPS(model))
{
    // A rate of 100 gives a gap of about 0.01 s. The -1 rate is kept as -1.0 and not divided.
    mFrameDuration = mTargetFps == -1 ? -1.0 : double(1.0f / float(mTargetFps));
}

QString BFFPSObserver::machineModel()
{
    return platform::machineModel();
}

qint64 BFFPSObserver::targetFPS(const QString &model)
{
    static const std::vector<std::pair<QStringList, qint64>> table = {
        {{"iMac12,1", "iMac12,2"}, -1},
        {{"iMac11,2", "iMac11,3", "iMac10,1", "iMac11,1", "iMac9,1", "iMac8,1"}, 160},
        {{"iMac7,1"}, 100},
        {{"MacBookAir5,2", "MacBookAir5,1", "MacBookAir4,2", "MacBookAir4,1"}, -1},
        {{"MacBookAir3,2", "MacBookAir3,1"}, 120},
        {{"MacBookAir2,1", "MacBookAir1,1"}, 100},
        {{"MacBookPro8,1", "MacBookPro8,2", "MacBookPro8,3", "MacBookPro7,1", "MacBookPro6,2",
          "MacBookPro6,1"},
         120},
        {{"MacBookPro5,5", "MacBookPro5,3", "MacBookPro5,2", "MacBookPro5,1", "MacBookPro4,1"}, 160},
        {{"MacBookPro3,1", "MacBookPro2,2", "MacBookPro1,1", "MacBookPro2,1", "MacBookPro1,2"}, 100},
        {{"MacBook7,1"}, 80},
        {{"MacBook6,1", "MacBook5,2", "MacBook5,1", "MacBook4,2", "MacBook3,1", "MacBook2,1"}, 100},
        {{"MacPro5,1"}, 120},
        {{"MacPro4,1", "MacPro3,1", "Macmini3,1"}, 100},
        {{"Macmini4,1"}, 160},
    };
    // The model must match a listed name exactly, so "iMac7,1" gives 100.
    for (const auto &[models, fps] : table)
        if (models.contains(model))
            return fps;
    return -1;
}

std::pair<bool, bool> BFFPSObserver::didReceiveFrame(qint64 timeNs, bool isKeyFrame)
{
    if (mTargetFps < 1)
        return {false, false};
    if (!mStartTime) {
        logError("didReceiveFrame\n");
        mStartTime = timeNs;
        return {false, false};
    }
    bool drop = false;
    // A key frame only ends the dropping; it still has to pass the gap test below and can start a
    // new run of drops.
    if (mIsFrameDropped && isKeyFrame) {
        logError("recovered\n");
        mIsFrameDropped = false;
    }
    if (mIsFrameDropped) {
        logError("dropped\n");
        drop = true;
    } else {
        const double difference = double(timeNs - *mStartTime) / 1e9;
        if (difference < mFrameDuration) {
            logError("dropped: %f\n", difference);
            mIsFrameDropped = true;
            drop = true;
        }
    }
    // Dropped pictures move the time on too, so the gap is measured from the last picture
    // received, not from the last one shown.
    mStartTime = timeNs;
    return {drop, false};
}
