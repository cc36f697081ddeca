#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class IpcConnection;
}

// Captures on their way to the main application over the link. The helper does not wait for them: the
// call goes out and the helper goes on serving its hot keys, windows and link. The main application takes
// each capture by its id before it makes a document of it; one that has not done so within the time limit
// is taken to be stuck, and the capture goes back to the helper, which keeps it itself. A capture is so
// either the main application's or the helper's, never both and never neither. Main thread only.
class RKCaptureHandOver {
public:
    enum class Outcome {
        // The main application has the captures.
        Taken,
        // The call failed (the link died, the call was refused): the captures are still the helper's.
        NotTaken,
        // The main application did not take them within the time limit: the helper keeps them, and
        // the main application, should it ask later, is told so.
        TimedOut,
    };
    using Finished = std::function<void(Outcome outcome)>;

    static constexpr int kDefaultTimeLimitMs = 5000;

    RKCaptureHandOver() = default;
    RKCaptureHandOver(const RKCaptureHandOver &) = delete;
    RKCaptureHandOver &operator=(const RKCaptureHandOver &) = delete;

    void setTimeLimit(int milliseconds) { mTimeLimitMs = milliseconds; }
    int timeLimit() const { return mTimeLimitMs; }

    // Sends the captures (each result with its hand-over id, picture encoded); finished runs once, later.
    // Results without an id cannot be taken back, so their hand-over has no time limit.
    void handOver(const std::shared_ptr<platform::IpcConnection> &link, const QString &operation,
                  const QVariantList &results, Finished finished);
    // The main application asks for the capture of this id: true gives it to it.
    bool take(const QString &id);
    bool isHandingOver() const { return !mFlights.empty(); }

private:
    struct Flight {
        QStringList ids;
        bool taken = false;
        bool settled = false;
        Finished finished;
    };
    void settle(const std::shared_ptr<Flight> &flight, Outcome outcome);

    int mTimeLimitMs = kDefaultTimeLimitMs;
    std::vector<std::shared_ptr<Flight>> mFlights;
    // Captures the helper took back: the main application is refused them from then on.
    QSet<QString> mTakenBack;
    // Its timers go with it, and answers that come later find it gone.
    QObject mContext;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};
