#pragma once

#include <QString>

#include <optional>
#include <utility>

// Thins the preview while recording on machines too slow to show every picture, chosen from a table of
// machine models; on any machine the table does not name it lets every picture through.
class BFFPSObserver {
public:
    BFFPSObserver();
    explicit BFFPSObserver(const QString &model);

    // The highest preview rate for the model; -1 when the gate is off.
    static qint64 targetFPS(const QString &model);
    // This machine's model name.
    static QString machineModel();

    // (drop from the preview, drop from the writer): the writer never loses a picture.
    std::pair<bool, bool> didReceiveFrame(qint64 timeNs, bool isKeyFrame);

    qint64 targetFps() const { return mTargetFps; }
    double frameDuration() const { return mFrameDuration; }
    bool isFrameDropped() const { return mIsFrameDropped; }

private:
    std::optional<qint64> mStartTime;
    qint64 mTargetFps = -1;
    bool mIsFrameDropped = false;
    double mFrameDuration = -1.0;
};
