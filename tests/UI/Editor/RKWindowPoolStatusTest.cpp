#include "Global Declarations/RKAppStatus.h"
#include "UI/Editor/RKWindowPool.h"

#include <gtest/gtest.h>

namespace {

// The pool follows the application status: paused while a capture (2) or the recording interface (128)
// is set, whatever else comes and goes.
TEST(WindowPoolStatusTest, PausedWhileACaptureOrTheRecordingInterfaceIsSet)
{
    RKAppStatus *status = RKAppStatus::appStatus();
    RKWindowPool *pool = RKWindowPool::sharedWindowPool();
    status->resetAppStatus(status->getAppStatus());
    ASSERT_FALSE(pool->isPaused());

    const struct {
        bool set; // else reset
        int32_t bits;
        bool pausedAfter;
    } steps[] = {
        {true, 2, true},       {true, 8, true},    {false, 2, false}, {false, 8, false},
        {true, 2 | 128, true}, {false, 2, true},   {false, 10, true}, // 8 is not set: nothing cleared
        {false, 128, false},   {true, 512, false}, {true, 64, false}, {false, 512 | 64, false},
    };
    int n = 0;
    for (const auto &step : steps) {
        if (step.set)
            status->setAppStatus(step.bits);
        else
            status->resetAppStatus(step.bits);
        EXPECT_EQ(pool->isPaused(), step.pausedAfter) << "step " << n << " status " << status->getAppStatus();
        ++n;
    }
    status->resetAppStatus(status->getAppStatus());
}

} // namespace
