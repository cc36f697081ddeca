/*
 * Maps instants of the recording's clock to movie instants by walking a list of pauses and
 * subtracting the length of those already over. pause() appends an entry, resume() closes the last
 * one, and the queries read the list under the same mutex. The walks stop at the first later
 * pause, so pauses have to be added in time order.
 */
#include "Helper/VideoRecorder/RKRecordingTimeline.h"

#include <algorithm>
#include <limits>

namespace {
constexpr qint64 kNanosecondsPerSecond = 1000000000LL;
constexpr qint64 kOpenEnd = std::numeric_limits<qint64>::max();
} // namespace

void RKRecordingTimeline::pause(qint64 time)
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (!mPauses.empty() && mPauses.back().end < 0)
        return;
    mPauses.push_back({time, -1});
}

void RKRecordingTimeline::resume(qint64 time)
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mPauses.empty() || mPauses.back().end >= 0)
        return;
    // The clamp keeps a pause from getting a negative length, which would push later samples
    // forward instead of back.
    mPauses.back().end = std::max(time, mPauses.back().start);
}

bool RKRecordingTimeline::isPaused() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return !mPauses.empty() && mPauses.back().end < 0;
}

std::optional<qint64> RKRecordingTimeline::movieTime(qint64 time) const
{
    std::lock_guard<std::mutex> guard(mMutex);
    qint64 cut = 0;
    for (const Pause &pause : mPauses) {
        if (time < pause.start)
            break;
        const qint64 end = pause.end < 0 ? kOpenEnd : pause.end;
        // The end is exclusive: with a pause from 2 s to 5 s, 3 s yields nothing, 5 s yields 2 s
        // and 6 s yields 3 s.
        if (time < end)
            return std::nullopt;
        cut += end - pause.start;
    }
    return time - cut;
}

std::vector<RKRecordingTimeline::Run> RKRecordingTimeline::keptRuns(qint64 time, qint64 samples,
                                                                    int sampleRate) const
{
    std::vector<Run> runs;
    if (samples <= 0 || sampleRate <= 0)
        return runs;
    // The sample at or after an instant, counted from the stretch's start.
    const auto sampleAt = [&](qint64 instant) {
        if (instant <= time)
            return qint64(0);
        // Rounds up, so a sample that began before the instant is not counted as after it: 10000
        // ns at 48000 Hz is 0.48 samples and gives index 1.
        const qint64 index =
            ((instant - time) * sampleRate + kNanosecondsPerSecond - 1) / kNanosecondsPerSecond;
        return std::min(index, samples);
    };
    const auto timeOf = [&](qint64 sample) { return time + sample * kNanosecondsPerSecond / sampleRate; };
    std::lock_guard<std::mutex> guard(mMutex);
    qint64 cut = 0;
    qint64 next = 0; // the first sample not yet placed
    // One second at 48000 Hz from time 0 with a pause from 0.25 s to 0.5 s gives two runs: 12000
    // samples from 0 at movie time 0, and 24000 samples from 24000 at 0.25 s.
    for (const Pause &pause : mPauses) {
        if (next >= samples)
            break;
        const qint64 pauseStart = sampleAt(pause.start);
        if (pauseStart > next)
            runs.push_back({next, pauseStart - next, timeOf(next) - cut});
        const qint64 end = pause.end < 0 ? kOpenEnd : pause.end;
        // An open pause swallows the remaining samples; kOpenEnd must bypass sampleAt(), where
        // multiplying it by the rate would overflow.
        next = std::max(next, end == kOpenEnd ? samples : sampleAt(end));
        cut += end == kOpenEnd ? 0 : end - pause.start;
        if (end == kOpenEnd)
            return runs;
    }
    if (next < samples)
        runs.push_back({next, samples - next, timeOf(next) - cut});
    return runs;
}
