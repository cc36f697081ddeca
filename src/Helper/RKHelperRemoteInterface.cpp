/*
 * Builds the table that turns incoming IPC operations into calls on the helper. Each entry pairs
 * an operation name and an argument count with a lambda that unpacks the QVariantList, converts
 * the values and calls the helper or one of its parts. Most entries answer with an invalid
 * QVariant, while the queries return a value and starting a recording can return a failure. The
 * lambdas hold the helper by reference, so it must outlive every call made through the returned
 * object.
 */
#include "Helper/RKHelperRemoteInterface.h"

#include "Global Declarations/RKAppStatus.h"
#include "Helper/CaptureAppDelegate.h"
#include "Helper/RKCaptureControllerInterface.h"
#include "Helper/RKHelperKeys.h"
#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/IPC/IpcExportedObject.h"

namespace P = RKCaptureAndRecordProtocol;

// The caller owns the result. The stopConnection entry looks at helper.mExported when it is
// called, so the object has to be stored there for the deferred ending to take place.
std::shared_ptr<platform::IpcExportedObject>
RKHelperRemoteInterface::exportedObjectFor(CaptureAppDelegate &helper)
{
    auto object = std::make_shared<platform::IpcExportedObject>();
    // Wraps a function without a result into a handler that returns an invalid QVariant. The
    // function is copied into the handler, because the handler lives on after this method has
    // returned.
    const auto nothing = [](auto &&fn) {
        return [fn](const QVariantList &a) {
            fn(a);
            return QVariant();
        };
    };
    // The lambdas read a.at(i) without checking the size, so the count given here must cover the
    // highest index used: 2 for indexes 0 and 1. The identifier travels as a 64-bit number and is
    // cut to 32 bits.
    object->addOperation(P::startCaptureWithId, 2, nothing([&helper](const QVariantList &a) {
                             helper.startCaptureWithId(int32_t(a.at(0).toLongLong()), a.at(1).toMap());
                         }));
    // Not wrapped in nothing(), because the helper's text decides the reply: an empty string means
    // that the recording came up and gives an empty answer, and other text goes back as a failure
    // the caller can show or log.
    object->addOperation(P::startRecordingWithId, 2, [&helper](const QVariantList &a) {
        const QString failure = helper.startRecordingWithId(int32_t(a.at(0).toLongLong()), a.at(1).toMap());
        return failure.isEmpty() ? QVariant() : platform::IpcExportedObject::failure(failure);
    });
    object->addOperation(P::stopAndSaveRecording, 0,
                         nothing([&helper](const QVariantList &) { helper.stopAndSaveRecording(); }));
    object->addOperation(P::cancelRecording, 0,
                         nothing([&helper](const QVariantList &) { helper.cancelRecording(); }));
    object->addOperation(P::pauseOrResumeRecordingTemp, 1, nothing([&helper](const QVariantList &a) {
                             helper.pauseOrResumeRecordingTemp(int32_t(a.at(0).toLongLong()));
                         }));
    // The link to the main application is cleared while it waits (it serves the menu hand-back); the
    // vended side ends after the reply has gone.
    object->addOperation(P::stopConnection, 0, nothing([&helper](const QVariantList &) {
                             // Done within the call, whereas stopConnection() is put off; ending
                             // the serving side here would cut off the reply to this very call.
                             helper.clearConnection();
                             // A weak pointer, so that the waiting callback does not itself keep
                             // the object alive. If the object has gone by the time the callback
                             // runs, the helper is not touched.
                             const std::weak_ptr<const platform::IpcExportedObject> alive = helper.mExported;
                             platform::performAfterDelay(0, [&helper, alive] {
                                 if (alive.lock())
                                     helper.stopConnection();
                             });
                         }));
    // Answered from the shared status object, so the helper is not captured.
    object->addOperation(P::getAppStatus, 0, [](const QVariantList &) {
        return QVariant(qint64(RKAppStatus::appStatus()->getAppStatus()));
    });
    // The answer is true whatever state the helper is in.
    object->addOperation(P::isUIElementEnabled, 0, [](const QVariantList &) { return QVariant(true); });
    // The short form of startHandlingHotKeyWithInfo: a list and a flag arrive, and the last two
    // parameters are fixed to true and false. Sending (list, true) here equals sending (list,
    // true, true, false) to the four-argument operation.
    object->addOperation(
        P::startHandlingHotKeyWithInfoIsAuthenticated, 2, nothing([&helper](const QVariantList &a) {
            helper.startHandlingHotKeyWithInfo(a.at(0).toList(), a.at(1).toBool(), true, false);
        }));
    object->addOperation(P::startHandlingHotKeyWithInfo, 4, nothing([&helper](const QVariantList &a) {
                             helper.startHandlingHotKeyWithInfo(a.at(0).toList(), a.at(1).toBool(),
                                                                a.at(2).toBool(), a.at(3).toBool());
                         }));
    object->addOperation(P::applicationIsHidden, 0,
                         nothing([&helper](const QVariantList &) { helper.applicationIsHidden(); }));
    object->addOperation(P::applicationIsUnhidden, 0,
                         nothing([&helper](const QVariantList &) { helper.applicationIsUnhidden(); }));
    // The capture controller is looked up at each call and not when the table is built, since it
    // may come and go; without one the message is dropped.
    object->addOperation(P::ravikIsDeactive, 0, nothing([&helper](const QVariantList &) {
                             if (helper.mCaptureController)
                                 helper.mCaptureController->ravikIsDeactive();
                         }));
    // Without a capture controller the answer is false, not an empty value.
    object->addOperation(P::isInTimedCaptureMode, 0, [&helper](const QVariantList &) {
        return QVariant(helper.mCaptureController && helper.mCaptureController->isInTimedCaptureMode());
    });
    object->addOperation(P::handleEvent, 1, nothing([&helper](const QVariantList &a) {
                             if (helper.mCaptureController)
                                 helper.mCaptureController->handleEvent(a.at(0).toLongLong());
                         }));
    object->addOperation(P::removeStatusMenu, 0,
                         nothing([&helper](const QVariantList &) { helper.removeStatusMenu(); }));
    object->addOperation(P::activateStatusMenu, 0,
                         nothing([&helper](const QVariantList &) { helper.activateStatusMenu(); }));
    object->addOperation(P::parentAppDidLaunch, 0,
                         nothing([&helper](const QVariantList &) { helper.parentAppDidLaunch(); }));
    // toMap() turns an invalid value into an empty map, so validity is passed on separately. That
    // lets the settings tell "none given" from "given but empty", which decides whether they are
    // saved later.
    object->addOperation(P::setCaptureProperties, 1, nothing([&helper](const QVariantList &a) {
                             helper.setCaptureProperties(a.at(0).toMap(), a.at(0).isValid());
                         }));
    // No validity flag here: an invalid argument reaches the helper as an empty map.
    object->addOperation(P::setAppParams, 1,
                         nothing([&helper](const QVariantList &a) { helper.setAppParams(a.at(0).toMap()); }));
    object->addOperation(P::relaunchRavik, 0,
                         nothing([&helper](const QVariantList &) { helper.relaunchRavik(); }));
    // Goes straight into the helper's stored defaults and is written out at once, without passing
    // through the pushed capture or recording settings.
    object->addOperation(P::setLaunchRavikOnLogin, 1, nothing([&helper](const QVariantList &a) {
                             helper.mDefaults.setObject(a.at(0).toBool(), kLaunchRavikHelperAtLogin);
                             helper.mDefaults.synchronize();
                         }));
    object->addOperation(P::parentAppWillTerminate, 0,
                         nothing([&helper](const QVariantList &) { helper.parentAppWillTerminate(); }));
    object->addOperation(P::setHotkeyEditingMode, 1, nothing([&helper](const QVariantList &a) {
                             helper.setHotkeyEditingMode(a.at(0).toBool());
                         }));
    // Widened to 64 bits for the reply, as the application status is.
    object->addOperation(P::recordingState, 0, [&helper](const QVariantList &) {
        return QVariant(qint64(helper.recordingState()));
    });
    object->addOperation(P::changePackageLocation, 1, nothing([&helper](const QVariantList &a) {
                             helper.changePackageLocation(a.at(0).toString());
                         }));
    // Passed on as 64 bits, unlike the identifiers and the pause state, which are cut to 32.
    object->addOperation(P::setLaunchType, 1, nothing([&helper](const QVariantList &a) {
                             helper.setLaunchType(a.at(0).toLongLong());
                         }));
    object->addOperation(P::externalDeviceRecordingDidBegin, 0, nothing([&helper](const QVariantList &) {
                             helper.externalDeviceRecordingDidBegin();
                         }));
    object->addOperation(P::externalDeviceRecordingDidEnd, 0, nothing([&helper](const QVariantList &) {
                             helper.externalDeviceRecordingDidEnd();
                         }));
    // An invalid value means that no recording settings are present; settings that are present but
    // empty come back as an empty map.
    object->addOperation(P::recordingProperties, 0, [&helper](const QVariantList &) {
        return helper.mSettings.hasRecordingProperties() ? QVariant(helper.mSettings.recordingProperties())
                                                         : QVariant();
    });
    // The answer matters to the caller here, so the delivery's result is returned and nothing() is
    // not used.
    object->addOperation(P::takeCaptureInHand, 1, [&helper](const QVariantList &a) {
        return QVariant(helper.mDelivery.takeCaptureInHand(a.at(0).toString()));
    });
    // Validity goes along with the map for the same reason as in setCaptureProperties.
    object->addOperation(P::setRecordingProperties, 1, nothing([&helper](const QVariantList &a) {
                             helper.setRecordingProperties(a.at(0).toMap(), a.at(0).isValid());
                         }));
    return object;
}
