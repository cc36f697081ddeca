#pragma once

#include <QtGlobal>

#include <mutex>
#include <optional>
#include <vector>

// The pauses of one recording on its monotonic clock, shared by the screen reader and every audio
// recorder, so that each track is cut at the same instants whatever its own latency: what was captured
// inside a pause is dropped, and what came after is moved back by the pauses before it. Thread safe.
class RKRecordingTimeline {
public:
    // A pause from the instant given; nothing while already paused. The resume ends it; nothing while
    // running, or for an instant before the pause's start.
    void pause(qint64 time);
    void resume(qint64 time);
    bool isPaused() const;

    // The time with the pauses before it cut out; nothing for a time inside a pause.
    std::optional<qint64> movieTime(qint64 time) const;

    // What is kept of a stretch of samples starting at the time: runs of whole samples, each with its
    // first sample, its count and the movie time of that first sample.
    struct Run {
        qint64 first = 0;
        qint64 count = 0;
        qint64 movieTime = 0;
    };
    std::vector<Run> keptRuns(qint64 time, qint64 samples, int sampleRate) const;

private:
    struct Pause {
        qint64 start = 0;
        qint64 end = -1; // -1 while it lasts
    };
    mutable std::mutex mMutex;
    std::vector<Pause> mPauses;
};
