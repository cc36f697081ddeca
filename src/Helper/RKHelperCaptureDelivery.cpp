/*
 * Brings finished captures to the main application, or keeps them when it is gone or does not
 * answer. Each batch is first put aside, then handed over the link or passed to
 * keepCapturesWithoutTheMainApplication, which saves it in the library or queues it for later.
 * mCapturesInHand counts batches still on their way and holds back the helper's stop until they
 * are settled. Captures left by an earlier run are picked up by takeUpCapturesLeftBehind and join
 * the same two routes. Delayed and asynchronous callbacks hold a weak reference to mAlive and do
 * nothing once this object is gone.
 */
#include "Helper/RKHelperCaptureDelivery.h"

#include "Global Declarations/RKAppStatus.h"
#include "Helper/HelperLogging.h"
#include "Helper/RKCaptureController.h"
#include "Helper/RKDocumentSaveHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKHelperOwnerLink.h"
#include "Helper/RKHelperSettings.h"
#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/IPC/IpcConnection.h"
#include "Preferences/RKKeyNames.h"

#include <utility>

namespace O = RKCaptureProcessOwner;

RKHelperCaptureDelivery::RKHelperCaptureDelivery(platform::UserDefaults &defaults, RKHelperOwnerLink &link,
                                                 const RKHelperSettings &settings)
    : mDefaults(defaults), mLink(link), mSettings(settings),
      mCapturesAside(RKCapturesInHand::folderBesideSettings(defaults.filePath()))
{
}

RKHelperCaptureDelivery::~RKHelperCaptureDelivery()
{
    endStandAloneSaving();
}

bool RKHelperCaptureDelivery::captureIsUnderWay() const
{
    // The count covers captures being delivered, the status flag one still being taken.
    return mCapturesInHand > 0 ||
           (RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kStillCaptureStatus);
}

void RKHelperCaptureDelivery::stopIfCapturesAreKept()
{
    if (!mStopWhenCapturesAreKept)
        return;
    // Looked at once the capture session that delivered has ended.
    const std::weak_ptr<bool> alive = mAlive;
    platform::performAfterDelay(0, [this, alive] {
        // The conditions are tested again because a link may have come up or a new capture begun
        // since the check was scheduled.
        if (!alive.lock() || !mStopWhenCapturesAreKept || mLink.isLinked() || captureIsUnderWay())
            return;
        // Cleared before the stop is requested, so a second check already scheduled finds nothing
        // to do.
        mStopWhenCapturesAreKept = false;
        qCInfo(lcHelper) << "the capture is kept; the helper quits as the main application has gone";
        if (mStopHelper)
            mStopHelper();
    });
}

void RKHelperCaptureDelivery::captureWasTaken(QVariantList &results)
{
    // Before anything else is done with them: a helper that ends from here on leaves them for its next start.
    mCapturesAside.keep(results);
}

void RKHelperCaptureDelivery::captureDidEndWithInfo(const QVariantList &grabbed)
{
    // Raised before any route is chosen. Exactly one of the taken callback and
    // keepCapturesWithoutTheMainApplication lowers it again, so a new route must do so too.
    ++mCapturesInHand;
    QVariantList results = grabbed;
    mCapturesAside.keep(results);
    mLink.tell(O::updateMagnifierDisplayState, {mDefaults.boolForKey(kMagnifierEnabledState)});
    if (!mLink.isLinked()) {
        keepCapturesWithoutTheMainApplication(results);
        return;
    }
    handOverCaptures(results, [this](const QVariantList &) {
        --mCapturesInHand;
        stopIfCapturesAreKept();
    });
}

// Only an encoded copy crosses the link; the given list is held by the callback, to be kept here
// if the hand-over fails. The caller must have raised mCapturesInHand, and its taken function must
// lower it, as it runs only when the captures were taken.
void RKHelperCaptureDelivery::handOverCaptures(const QVariantList &results,
                                               std::function<void(const QVariantList &)> taken)
{
    QVariantList encoded = results;
    RKCaptureController::encodeCapturedPictures(encoded, true);
    const std::weak_ptr<bool> alive = mAlive;
    mHandOver.handOver(mLink.proxy(), O::captureDidEndWithInfo, encoded,
                       [this, alive, results, taken = std::move(taken)](RKCaptureHandOver::Outcome outcome) {
                           if (!alive.lock())
                               return;
                           if (outcome == RKCaptureHandOver::Outcome::Taken) {
                               // The copy put aside is given up only now, when the main
                               // application has the captures.
                               mCapturesAside.release(results);
                               taken(results);
                           } else {
                               // Only a timeout marks the main application as stuck; other
                               // failures are treated as a missing one.
                               keepCapturesWithoutTheMainApplication(
                                   results, outcome == RKCaptureHandOver::Outcome::TimedOut);
                           }
                           tellOwnerOnceHandedOver();
                       });
}

bool RKHelperCaptureDelivery::takeCaptureInHand(const QString &id)
{
    return mHandOver.take(id);
}

void RKHelperCaptureDelivery::tellOwnerOnceHandedOver()
{
    // While a hand-over runs, the test stops at its first half and the request stays set.
    // Afterwards the exchange clears it, so the main application is told once.
    if (mHandOver.isHandingOver() || !std::exchange(mShowAllWindowAfterHandOver, false))
        return;
    mLink.tell(O::showAllWindow);
}

// Tries the library first and queues what is left. The caller must have raised mCapturesInHand;
// both ways out lower it once.
void RKHelperCaptureDelivery::keepCapturesWithoutTheMainApplication(const QVariantList &given,
                                                                    bool mainApplicationStuck)
{
    // Kept here as plain bytes: the memory shared for the link was for the main application alone.
    QVariantList results = given;
    RKCaptureController::unshareCapturedPictures(results);
    // Starts as the whole batch, so everything is queued when no saving is attempted.
    QVariantList waiting = results;
    const bool mainApplicationDied = mStopWhenCapturesAreKept;
    // A main application that does not take its captures may never do so: the library has them at once,
    // saved by the helper as when the main application has gone.
    const bool savingForTheStuck = mainApplicationStuck && !mDocumentSaveHandler;
    if (savingForTheStuck)
        prepareStandAloneSaving(mDefaults.objectForKey(kSavedDocumentsNameList).toStringList());
    if (savesCapturesInLibrary() || ((mainApplicationDied || mainApplicationStuck) && mDocumentSaveHandler)) {
        // Returns the captures that could not be kept. If one of three comes back, only that one
        // is queued below.
        waiting = mDocumentSaveHandler->saveCapturedImageInfo(results);
        // The handler made for a stuck main application is removed while the link stands. If the
        // link has dropped meanwhile, it stays for captures taken alone.
        if (savingForTheStuck && mLink.isLinked())
            endStandAloneSaving();
        if (waiting.isEmpty()) {
            --mCapturesInHand;
            stopIfCapturesAreKept();
            return;
        }
        qCWarning(lcHelper).nospace() << waiting.size() << " of " << results.size()
                                      << " captures could be kept neither in the library nor in the pictures "
                                         "folder; they wait for the main application, which is started to "
                                         "take them";
    } else if (mSettings.captureProperties().value(kShowRavikAfterCapture, 1).toLongLong() == 0) {
        qCWarning(lcHelper) << "the helper cannot save into the library now; the capture is kept for the "
                               "main application, which is started to take it";
    }
    // What the library did not take waits for the main application, which is started to take it: the
    // helper stays until it has.
    mStopWhenCapturesAreKept = false;
    --mCapturesInHand;
    // Whatever waits for the main application crosses the link later, encoded.
    RKCaptureController::encodeCapturedPictures(waiting);
    if (mQueue)
        mQueue(O::captureDidEndWithInfo, {QVariant(waiting)});
}

void RKHelperCaptureDelivery::takeUpCapturesLeftBehind()
{
    qsizetype inLibrary = 0;
    // Returns the captures still to be handed on and, through the argument, the number already in
    // the library, which the user is told of at once.
    mCapturesLeftBehind = mCapturesAside.leftBehind(&inLibrary);
    tellOfCapturesLeftBehindInTheLibrary(inLibrary);
    if (mCapturesLeftBehind.isEmpty())
        return;
    // Remembered so that later reports can tell these captures from fresh ones.
    mLeftBehindIds = RKCapturesInHand::idsOf(mCapturesLeftBehind);
    qCInfo(lcHelper) << mCapturesLeftBehind.size()
                     << "captures were in the helper's hands when it last ended; they are handed on now";
    // A main application that runs starts a helper it lost again and links to it at once; without one
    // they are kept as a capture taken alone is.
    const bool mainApplicationRuns =
        platform::IpcConnection::connectToName(kRavikOwnerConnectionName) != nullptr;
    const std::weak_ptr<bool> alive = mAlive;
    platform::performAfterDelay(mainApplicationRuns ? mLeftBehindLinkWait : 0, [this, alive] {
        // If the link came up during the wait, the captures are left to
        // handOverCapturesLeftBehind.
        if (!alive.lock() || mLink.isLinked() || mCapturesLeftBehind.isEmpty())
            return;
        ++mCapturesInHand;
        keepCapturesWithoutTheMainApplication(std::exchange(mCapturesLeftBehind, {}));
    });
}

void RKHelperCaptureDelivery::handOverCapturesLeftBehind()
{
    if (mCapturesLeftBehind.isEmpty() || !mLink.isLinked())
        return;
    // Emptying the list as it is taken keeps the delayed route in takeUpCapturesLeftBehind from
    // delivering the same captures again.
    const QVariantList found = std::exchange(mCapturesLeftBehind, {});
    ++mCapturesInHand;
    handOverCaptures(found, [this](const QVariantList &taken) {
        --mCapturesInHand;
        tellOfCapturesLeftBehindInTheLibrary(RKCapturesInHand::idsOf(taken));
    });
}

void RKHelperCaptureDelivery::tellOfCapturesLeftBehindInTheLibrary(const QStringList &ids)
{
    qsizetype count = 0;
    // Removing each id as it is counted means a capture is reported once, and ids of fresh
    // captures add nothing. Two ids of which one was left behind give a count of 1 and the
    // singular message.
    for (const QString &id : ids)
        count += mLeftBehindIds.removeAll(id);
    tellOfCapturesLeftBehindInTheLibrary(count);
}

void RKHelperCaptureDelivery::tellOfCapturesLeftBehindInTheLibrary(qsizetype count)
{
    if (count == 0)
        return;
    platform::presentError(
        platform::localized(QStringLiteral("Captures_Kept_After_Helper_Ended_Title")),
        count == 1 ? platform::localized(QStringLiteral("Capture_Kept_After_Helper_Ended_Msg"))
                   : platform::localized(QStringLiteral("Captures_Kept_After_Helper_Ended_Msg")).arg(count));
}

bool RKHelperCaptureDelivery::savesCapturesInLibrary() const
{
    // A helper that was never given its settings behaves as the registered default says: show Ravik.
    return !mLink.isLinked() && mDocumentSaveHandler &&
           mSettings.captureProperties().value(kShowRavikAfterCapture, 1).toLongLong() == 0;
}

bool RKHelperCaptureDelivery::sharesPicturesOverTheLink() const
{
    return mLink.isLinked();
}

bool RKHelperCaptureDelivery::takesPicturesUnencoded() const
{
    return savesCapturesInLibrary();
}

void RKHelperCaptureDelivery::showAllWindow()
{
    // After the capture on its way: the main application shows its window with the capture in it.
    if (mHandOver.isHandingOver()) {
        // Several requests during one hand-over merge into this single flag.
        mShowAllWindowAfterHandOver = true;
        return;
    }
    mLink.tell(O::showAllWindow);
}

void RKHelperCaptureDelivery::prepareStandAloneSaving(const QStringList &names)
{
    // An earlier handler is told to finish before it is replaced.
    if (mDocumentSaveHandler)
        mDocumentSaveHandler->endSaving();
    mDocumentSaveHandler = std::make_unique<RKDocumentSaveHandler>(mDefaults);
    using Step = RKDocumentSaveHandler::CaptureStep;
    mDocumentSaveHandler->setCaptureStepHandler(
        [this](const QVariantMap &info, Step step, const QString &path) {
            const QString id = info.value(kCaptureHandOverId).toString();
            // At this step the capture is only noted with its path and stays put aside; the other
            // steps release it.
            if (step == Step::PackageInLibrary) {
                mCapturesAside.noteInLibrary(id, path);
                return;
            }
            mCapturesAside.release(id);
            // The pictures folder tells of its own.
            if (step == Step::InLibrary)
                tellOfCapturesLeftBehindInTheLibrary({id});
        });
    mDocumentSaveHandler->prepareForSaving();
    mDocumentSaveHandler->setDocumentsNameList(names);
}

void RKHelperCaptureDelivery::endStandAloneSaving()
{
    if (mDocumentSaveHandler)
        mDocumentSaveHandler->endSaving();
    // Without a handler savesCapturesInLibrary answers false, so later captures are not saved here
    // until one is prepared again.
    mDocumentSaveHandler.reset();
}

// The end of the queued route: captures that waited stay put aside until this call, which releases
// them and reports those left from an earlier run.
void RKHelperCaptureDelivery::queuedCapturesTaken(const QVariantList &captures)
{
    mCapturesAside.release(captures);
    tellOfCapturesLeftBehindInTheLibrary(RKCapturesInHand::idsOf(captures));
}
