/*
 * Runs one screen recording at a time through a controller made for the requested type. start()
 * brings the controller up, began() writes a note of the paths into the settings, and
 * stopAndSave() or cancel() ends the recording and gives the controller up; ended() then removes
 * the note and the sleep watcher. A note still present at the next start means that ended() was
 * never reached, and takeUpInterrupted() uses it to repair the movie.
 */
#include "Helper/RKHelperRecording.h"

#include "Helper/HelperLogging.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKCaptureWindowController.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKScreenRecordController.h"
#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/FolderLock.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/System/SleepWatcher.h"
#include "Preferences/RKKeyNames.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Where the recording that runs writes: the package, its movie and whether the package is the temporary one.
const QString kRecordingInProgress = QStringLiteral("RecordingInProgress");

} // namespace

RKHelperRecording::RKHelperRecording(platform::UserDefaults &defaults) : mDefaults(defaults)
{
}

RKHelperRecording::~RKHelperRecording() = default;

QString RKHelperRecording::start(int32_t recordType, const QVariantMap &properties, RKVideoDelegate *reports,
                                 std::function<void()> asleep)
{
    // An earlier controller is given up without being stopped or cancelled here.
    release();
    // The controller reports its blocking mode as it comes up, which goes on to the main application.
    mController =
        RKVideoRecorderCreator::sharedRecorderCreator()->recorderForType(recordType, reports, properties);
    // On failure the reason is returned as text, and no sleep watcher is set up.
    if (!mController) {
        qCWarning(lcHelper) << "no recording of type" << recordType;
        return QStringLiteral("No recording of type %1.").arg(recordType);
    }
    // A watcher still held from an earlier start is kept together with its own callback; ended()
    // is what lets it go.
    if (!mSleepWatcher)
        mSleepWatcher = platform::SleepWatcher::watch(
            QStringLiteral("Saving the screen recording"), [asleep = std::move(asleep)] {
                qCInfo(lcHelper) << "the machine is about to sleep: the "
                                    "recording is stopped and saved";
                // Deferred because stopping can lead to ended(), which destroys the watcher; by
                // then the watcher's callback has returned.
                platform::performAfterDelay(0, asleep);
            });
    return {};
}

void RKHelperRecording::stopAndSave()
{
    if (!mController)
        return;
    mController->stopRecording();
    // controller() is null from here on, although the object itself is deleted a little later.
    release();
}

void RKHelperRecording::cancel()
{
    if (!mController)
        return;
    mController->cancelRecording();
    release();
}

void RKHelperRecording::pauseOrResume(int32_t state)
{
    if (mController)
        mController->pauseOrResumeRecording(state);
}

uint32_t RKHelperRecording::windowNumber() const
{
    // No controller and a controller without an overlay both give 0.
    const RKCaptureWindowController *overlay = mController ? mController->captureWindowController() : nullptr;
    return overlay ? uint32_t(overlay->windowNumber()) : 0;
}

void RKHelperRecording::release()
{
    if (mController) {
        // mController is empty at once, so start() can put a new controller in place while the old
        // one waits for its deletion.
        auto *controller = mController.release();
        platform::performAfterDelay(0, [controller] { delete controller; });
    }
}

void RKHelperRecording::began()
{
    note(true);
}

void RKHelperRecording::ended()
{
    mSleepWatcher.reset();
    note(false);
}

void RKHelperRecording::note(bool running)
{
    // With no controller there are no paths to note, so even a call with true falls through to
    // removing an old note.
    if (running && mController) {
        const QString package = mController->packagePath();
        // The temporary flag compares the package's parent folder with the default temporary
        // folder, both normalised by QDir: a package /tmp/r/a in the folder /tmp/r/ compares
        // /tmp/r with /tmp/r and gives true. Symbolic links are not resolved.
        mDefaults.setObject(
            QVariantMap{{kRecordDocumentPath, package},
                        {kRecordFilePath, mController->moviePath()},
                        {kSavedInTempLocation,
                         QDir(QFileInfo(package).absolutePath()).absolutePath() ==
                             QDir(RKScreenRecordController::defaultTempFolder()).absolutePath()}},
            kRecordingInProgress);
    } else if (mDefaults.objectForKey(kRecordingInProgress).isValid()) {
        mDefaults.removeObjectForKey(kRecordingInProgress);
    } else {
        // Nothing was stored and nothing is to be stored, so the write is spared.
        return;
    }
    // Written out at once, since the note is meant for the case where the program dies without
    // warning.
    mDefaults.synchronize();
}

QVariantMap RKHelperRecording::takeUpInterrupted()
{
    const QVariantMap note = mDefaults.objectForKey(kRecordingInProgress).toMap();
    if (note.isEmpty())
        return {};
    // Removed before the repair is tried, so a recording that cannot be finished is not tried
    // again at each start.
    mDefaults.removeObjectForKey(kRecordingInProgress);
    mDefaults.synchronize();
    const QString package = note.value(kRecordDocumentPath).toString();
    const QString movie = note.value(kRecordFilePath).toString();
    {
        // A package another recording holds is not this one's to take.
        platform::FolderLock lock;
        // The lock is tried only for a package path that is not empty, and the movie is looked at
        // only once the lock is held.
        if (package.isEmpty() || !lock.tryLock(package) || !QFileInfo(movie).isFile())
            return {};
        QString error;
        if (!platform::MovieWriter::finishInterrupted(movie, &error)) {
            qCWarning(lcHelper) << "the recording that ended with its program cannot be taken up:" << error;
            return {};
        }
    }
    qCInfo(lcHelper) << "taking up the recording that ended with its program:" << package;
    // The lock's scope has closed before the package is handed over. The movie's path is not
    // passed on, only the package and its temporary flag.
    return {{kRecordDocumentPath, package},
            {kSavedInTempLocation, note.value(kSavedInTempLocation).toBool()}};
}
