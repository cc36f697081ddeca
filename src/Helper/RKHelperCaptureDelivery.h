#pragma once

#include "Helper/RKCaptureHandOver.h"
#include "Helper/RKCapturesInHand.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

class RKDocumentSaveHandler;
class RKHelperOwnerLink;
class RKHelperSettings;

namespace platform {
class UserDefaults;
}

// The road of every capture the helper takes, from the grab to a place where it is safe: handed over to
// the linked main application without waiting for it, saved into the library by the helper itself while
// the main application is away (or does not take it in time, or died), else kept for the main
// application, which is started to take it. Until then the captures wait aside, so that a helper that ends
// on the way leaves them for its next start, which hands them on and tells the person where they went.
class RKHelperCaptureDelivery {
public:
    RKHelperCaptureDelivery(platform::UserDefaults &defaults, RKHelperOwnerLink &link,
                            const RKHelperSettings &settings);
    ~RKHelperCaptureDelivery();
    RKHelperCaptureDelivery(const RKHelperCaptureDelivery &) = delete;
    RKHelperCaptureDelivery &operator=(const RKHelperCaptureDelivery &) = delete;

    // Keeps a message for the main application and starts it to take it.
    void setQueueHandler(std::function<void(const QString &, const QVariantList &)> queue)
    {
        mQueue = std::move(queue);
    }
    // Ends the helper, as the main application's death does once the captures are kept.
    void setStopHandler(std::function<void()> stop) { mStopHelper = std::move(stop); }

    // The capture controller's reports.
    void captureWasTaken(QVariantList &results);
    void captureDidEndWithInfo(const QVariantList &grabbed);
    void showAllWindow();
    bool takesPicturesUnencoded() const;
    bool sharesPicturesOverTheLink() const;
    // Unlinked, with a save handler, and told not to show Ravik after a capture.
    bool savesCapturesInLibrary() const;
    // The main application's request for a capture on its way to it.
    bool takeCaptureInHand(const QString &id);

    // Captures taken but not yet in the main application's or the library's hands, or a capture session up.
    bool captureIsUnderWay() const;
    // The main application died during a capture: the helper ends once the captures are kept.
    void setStopWhenCapturesAreKept(bool stop) { mStopWhenCapturesAreKept = stop; }
    void stopIfCapturesAreKept();

    // Captures a helper that ended left aside, still to be handed on or told of.
    bool hasCapturesLeftBehind() const { return !mCapturesLeftBehind.isEmpty() || !mLeftBehindIds.isEmpty(); }
    // The captures a helper that ended left aside: to the main application once it links, or after a
    // moment without one, kept as a capture taken alone; the person is told where they went.
    void takeUpCapturesLeftBehind();
    void handOverCapturesLeftBehind();
    // Queued captures the main application took.
    void queuedCapturesTaken(const QVariantList &captures);

    // While captures may have to be saved by the helper itself (the main application is away).
    void prepareStandAloneSaving(const QStringList &names);
    void endStandAloneSaving();
    RKDocumentSaveHandler *documentSaveHandler() const { return mDocumentSaveHandler.get(); }

    const RKCapturesInHand &capturesInHand() const { return mCapturesAside; }
    // Seconds.
    void setLeftBehindLinkWait(double seconds) { mLeftBehindLinkWait = seconds; }
    void setHandOverTimeLimit(int milliseconds) { mHandOver.setTimeLimit(milliseconds); }

private:
    // Hands the captures to the linked main application without waiting for it; taken runs once it has
    // them, and those it did not take are kept as the main application's absence says.
    void handOverCaptures(const QVariantList &results, std::function<void(const QVariantList &)> taken);
    // What waited for the captures on their way: the main application's windows back.
    void tellOwnerOnceHandedOver();
    // Captures the main application did not take: into the library when the helper saves alone, the
    // main application died or is stuck, else into the pictures folder when the library refuses them,
    // else queued for the main application.
    void keepCapturesWithoutTheMainApplication(const QVariantList &given, bool mainApplicationStuck = false);
    void tellOfCapturesLeftBehindInTheLibrary(const QStringList &ids);
    void tellOfCapturesLeftBehindInTheLibrary(qsizetype count);

    platform::UserDefaults &mDefaults;
    RKHelperOwnerLink &mLink;
    const RKHelperSettings &mSettings;
    std::function<void(const QString &, const QVariantList &)> mQueue;
    std::function<void()> mStopHelper;
    std::unique_ptr<RKDocumentSaveHandler> mDocumentSaveHandler;
    // While there are any, or a capture session is up, the main application's death does not end the
    // helper at once.
    int mCapturesInHand = 0;
    bool mStopWhenCapturesAreKept = false;
    RKCapturesInHand mCapturesAside;
    RKCaptureHandOver mHandOver;
    bool mShowAllWindowAfterHandOver = false;
    QVariantList mCapturesLeftBehind;
    QStringList mLeftBehindIds;
    double mLeftBehindLinkWait = 5.0;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
