/*
 * Derives library paths, makes the package folder and describes its place, in static functions
 * that keep no state. A typed location is first turned into a package path and then created; the
 * access rights are widened later, just before a restart.
 */
#include "Preferences/RKLibraryLocation.h"

#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLibraryLocation, "ravik.preferences.library")

QString RKLibraryLocation::startFolder(const platform::UserDefaults &defaults, const QString &key,
                                       const QString &home)
{
    const QString stored = defaults.stringForKey(key);
    // A stored folder is returned without testing that it still exists; the test below is for
    // Pictures.
    if (!stored.isEmpty())
        return stored;
    const QFileInfo pictures(QDir(home).filePath(QStringLiteral("Pictures")));
    return pictures.isDir() ? pictures.absoluteFilePath() : home;
}

QString RKLibraryLocation::libraryURLWithExtensionForURL(const QString &location)
{
    const QFileInfo info(location);
    // The comparison is case-sensitive and looks at the text after the last dot. "/data/Shots"
    // becomes "/data/Shots/Shots.libRavik", with just the outer folder made here.
    if (info.suffix() == kLibraryExtension)
        return info.absoluteFilePath();
    // A failure here shows later, when the package cannot be made inside.
    QDir().mkpath(info.absoluteFilePath());
    return QDir(info.absoluteFilePath()).filePath(info.fileName() + QLatin1Char('.') + kLibraryExtension);
}

bool RKLibraryLocation::createLibraryFolder(const QString &libraryPath)
{
    if (!QDir().mkpath(libraryPath)) {
        qCWarning(lcLibraryLocation).noquote()
            << QStringLiteral("Folder creation error: %1").arg(libraryPath);
        return false;
    }
    // mkpath also succeeds for a folder that is already there, so an existing package passes.
    return QFileInfo(libraryPath).isDir();
}

QString RKLibraryLocation::displayedLocation(const QString &libraryPath)
{
    const QString delimiter = platform::localized(QStringLiteral("Posix_File_Path_Delimeter"));
    const QFileInfo info(libraryPath);
    // Empty parts are skipped, so the leading slash is dropped: "/data/Shots.libRavik" shows as
    // "data", the delimiter and "Shots.libRavik".
    const QStringList components = QDir::cleanPath(info.path()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return components.join(delimiter) + delimiter + info.fileName();
}

void RKLibraryLocation::grantUserAccess(const QString &libraryPath)
{
    const QFileInfo info(libraryPath);
    for (const QString &path : {info.absoluteFilePath(), info.absolutePath()}) {
        QFile file(path);
        // The new bits are added to the present ones; on a folder the execute bits are what allow
        // entering it.
        file.setPermissions(file.permissions() | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                            QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    }
}
