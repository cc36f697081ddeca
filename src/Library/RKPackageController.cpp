/*
 * Keeps the stored library location pointing at a package folder and creates that folder when it
 * is missing. A repeat launch only recreates a missing package, while an upgrade or very first
 * launch can move the location into the old document folder and has the delegate copy the old
 * data. When creation fails, the stored location is switched to the default package in the home
 * folder and a notification is posted on the main thread.
 */
#include "Library/RKPackageController.h"

#include "Global Declarations/RKUtilities.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLibraryPackage, "ravik.library.package")

RKPackageController::RKPackageController(std::shared_ptr<RKPackageControllerDelegate> delegate)
    : RKPackageController(std::move(delegate), platform::UserDefaults::standardUserDefaults(),
                          UserHomeDirectory())
{
}

// The settings are held by reference, so they must outlive the controller.
RKPackageController::RKPackageController(std::shared_ptr<RKPackageControllerDelegate> delegate,
                                         platform::UserDefaults &defaults, QString homeFolder)
    : mDelegate(std::move(delegate)), mDefaults(defaults), mHomeFolder(std::move(homeFolder))
{
}

QString RKPackageController::defaultPackagePath() const
{
    return mHomeFolder + QLatin1Char('/') + kLibraryPackageFolder + QLatin1Char('/') + kLibraryPackageName;
}

void RKPackageController::doInitialSettings(unsigned launchType)
{
    QString packagePath = mDefaults.stringForKey(kPackageLocationKey);
    if (launchType == 1) {
        if (QFileInfo::exists(packagePath))
            return;
        if (const platform::Error error = createNewPackageAtPath(packagePath))
            handleError(error);
        return;
    }
    if (launchType != 2 && launchType != 3)
        return;
    if (QFileInfo::exists(packagePath))
        return;

    // The first launch of a version with library packages makes the package inside the old document
    // folder and moves the old database and documents into it.
    const QString oldFolder = mDefaults.stringForKey(kDownloadLocationKey);
    // With an old folder of /data/docs the location becomes /data/docs/RavikLibrary.libRavik. It
    // is stored before the next check, so a package already there is taken up without creating or
    // copying anything. Without an old folder the stored location is used as it stands.
    if (!oldFolder.isEmpty()) {
        packagePath = oldFolder + QLatin1Char('/') + kLibraryPackageName;
        mDefaults.setObject(packagePath, kPackageLocationKey);
        mDefaults.synchronize();
    }
    if (QFileInfo::exists(packagePath))
        return;
    const platform::Error error = createNewPackageAtPath(packagePath);
    if (mDelegate) {
        mDelegate->copyDatabaseToPath(packagePath);
        if (!oldFolder.isEmpty())
            mDelegate->copyImagesFromPath(oldFolder, packagePath);
    }
    if (error)
        handleError(error);
}

platform::Error RKPackageController::createNewPackageAtPath(const QString &path)
{
    // Parents get the user's usual mode; the package itself is the user's alone.
    platform::Error error;
    // The empty error returned on success tests as false, which is how the callers tell the two
    // outcomes apart.
    if (platform::createFolderPath(path, kPackageFolderMode, 0777, &error))
        return {};
    return error;
}

void RKPackageController::handleError(const platform::Error &error)
{
    const QString fallback = defaultPackagePath();
    qCWarning(lcLibraryPackage) << "The library package cannot be used:" << error.localizedDescription()
                                << "- using" << fallback;
    if (!QFileInfo::exists(fallback)) {
        // A second failure is only logged: passing it to handleError again would pick the same
        // fallback and could recurse without end.
        if (const platform::Error fallbackError = createNewPackageAtPath(fallback))
            qCWarning(lcLibraryPackage) << "The default library package cannot be made either:"
                                        << fallbackError.localizedDescription();
    }
    mDefaults.setObject(fallback, kPackageLocationKey);
    mDefaults.synchronize();
    // The user is told before the database is built at the fallback.
    platform::onMainThread([this] { postErrorNotification(); }, true);
}

void RKPackageController::postErrorNotification()
{
    platform::NotificationCenter::defaultCenter().post(kUnableToLocateLibraryPackageNotification, this);
}

void RKPackageController::setPackagePath(const QString &path)
{
    // A path that is not an existing folder changes nothing, so the earlier location stays in
    // force.
    if (!platform::isFolder(path))
        return;
    platform::setPathMode(path, kPackageFolderMode);
    mDefaults.setObject(path, kPackageLocationKey);
    mDefaults.synchronize();
}
