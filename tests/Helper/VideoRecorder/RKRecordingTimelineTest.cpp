/*
 * Checks how a recording's pauses turn clock times into movie times. Both tests load the same
 * pauses into a fresh timeline, then walk a table of cases: one asks for the movie time of single
 * instants, the other for the parts of a sound buffer that are kept. The last pause stays open, so
 * whatever comes after it must be dropped.
 */
#include "Helper/VideoRecorder/RKRecordingTimeline.h"

#include <gtest/gtest.h>

namespace {

// Times are in nanoseconds; this is one millisecond of them.
constexpr qint64 kMs = 1000000;

// Three pauses: 1.000–1.500 s, 2.000–2.250 s and one from 3.000 s that lasts.
void pauseThreeTimes(RKRecordingTimeline &timeline)
{
    timeline.pause(1000 * kMs);
    timeline.pause(1100 * kMs); // already paused: the first instant holds
    timeline.resume(1500 * kMs);
    timeline.resume(1600 * kMs); // running: nothing
    timeline.pause(2000 * kMs);
    timeline.resume(2250 * kMs);
    timeline.pause(3000 * kMs);
}

} // namespace

TEST(RKRecordingTimeline, TimesInsideAPauseAreDroppedAndLaterOnesMovedBackByThePausesBefore)
{
    RKRecordingTimeline timeline;
    pauseThreeTimes(timeline);
    EXPECT_TRUE(timeline.isPaused());
    // A pause includes its start and excludes its end: 1500 ms is kept and lands on 1000 ms. At
    // 2250 ms both finished pauses, 500 and 250 ms, are taken off, which gives 1500 ms.
    const struct {
        qint64 time;
        std::optional<qint64> movieTime;
    } cases[] = {
        {0, 0},
        {999 * kMs, 999 * kMs},
        {1000 * kMs, std::nullopt},
        {1499 * kMs, std::nullopt},
        {1500 * kMs, 1000 * kMs},
        {1999 * kMs, 1499 * kMs},
        {2100 * kMs, std::nullopt},
        {2250 * kMs, 1500 * kMs},
        {2999 * kMs, 2249 * kMs},
        {3000 * kMs, std::nullopt},
        {9000 * kMs, std::nullopt},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(timeline.movieTime(entry.time), entry.movieTime) << entry.time / kMs << " ms";
}

TEST(RKRecordingTimeline, SoundIsCutToTheSampleAtThePausesAndFollowsOnWithoutAGap)
{
    RKRecordingTimeline timeline;
    pauseThreeTimes(timeline);
    const int rate = 1000; // one sample a millisecond
    using Run = RKRecordingTimeline::Run;
    // Each run is first sample, sample count, movie time. The buffer from 1900 ms with 400 samples
    // ends at 2300 ms: samples 0 to 99 precede the pause and start at 1400 ms, samples 350 to 399
    // follow it and start at 1500 ms, just where the first run ended.
    const struct {
        const char *what;
        qint64 start;
        qint64 samples;
        std::vector<Run> kept;
    } cases[] = {
        {"before every pause", 0, 100, {{0, 100, 0}}},
        {"across the first pause's start", 950 * kMs, 100, {{0, 50, 950 * kMs}}},
        {"inside the first pause", 1100 * kMs, 100, {}},
        {"across the first pause's end", 1450 * kMs, 100, {{50, 50, 1000 * kMs}}},
        {"across the whole second pause", 1900 * kMs, 400, {{0, 100, 1400 * kMs}, {350, 50, 1500 * kMs}}},
        {"into the pause that lasts", 2950 * kMs, 100, {{0, 50, 2200 * kMs}}},
        {"after the stop", 3500 * kMs, 100, {}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.what);
        const std::vector<Run> kept = timeline.keptRuns(entry.start, entry.samples, rate);
        // Fatal, because the loop below indexes the expected runs by the actual count.
        ASSERT_EQ(kept.size(), entry.kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].first, entry.kept[i].first) << i;
            EXPECT_EQ(kept[i].count, entry.kept[i].count) << i;
            EXPECT_EQ(kept[i].movieTime, entry.kept[i].movieTime) << i;
        }
    }
}
