#pragma once

#include "Platform/Imaging/PngEncoder.h"

#include <QImage>
#include <QMetaType>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The screen a capture is about to grab, grabbed and PNG-encoded ahead on a thread of its own while the
// capture waits before its grab, and again until the wait ends, each round taking from the one before what
// did not change. The capture's own grab is then encoded from the last draft: only the blocks of rows that
// changed since are encoded again, and the file is exactly that of the capture's picture.
class RKPictureDraft {
public:
    // Starts drafting the pictures grab makes (null ends it).
    static std::shared_ptr<RKPictureDraft> start(std::function<QImage()> grab);
    ~RKPictureDraft();
    RKPictureDraft(const RKPictureDraft &) = delete;
    RKPictureDraft &operator=(const RKPictureDraft &) = delete;

    // No grab after this; returns once no grab of the draft's is running, so the capture's grab has the
    // screen to itself. The round being encoded finishes.
    void stop();
    // The last draft made, once the round in progress is done; null when none could be made.
    std::shared_ptr<const platform::PngEncoder::Draft> encoding();

private:
    RKPictureDraft() = default;
    void run(const std::function<QImage()> &grab);

    std::mutex mLock;
    std::condition_variable mChanged;
    bool mStopped = false;
    bool mGrabbing = false;
    bool mDone = false;
    std::shared_ptr<const platform::PngEncoder::Draft> mLatest;
    std::thread mThread;
};
Q_DECLARE_METATYPE(std::shared_ptr<RKPictureDraft>)

// Beside "CapturedImage" in a capture result that the helper saves itself; never sent on.
inline const QString kCapturedImageDraft = QStringLiteral("CapturedImageDraft");
