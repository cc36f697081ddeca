#pragma once

#include "Library/RKPackageControllerDelegate.h"
#include "Platform/Foundation/Error.h"

#include <QString>
#include <memory>

namespace platform {
class UserDefaults;
}

// The library location: "PackageLoaction " ends in a blank, and every program that finds the library
// reads exactly this key.
inline const QString kPackageLocationKey = QStringLiteral("PackageLoaction ");
// The document folder of versions before the library package; read only to migrate it.
inline const QString kDownloadLocationKey = QStringLiteral("DownloadLocation");
inline const QString kUnableToLocateLibraryPackageNotification =
    QStringLiteral("UnableToLocateLibraryPackageNotification");

inline const QString kLibraryPackageName = QStringLiteral("RavikLibrary.libRavik");
inline const QString kLibraryPackageFolder = QStringLiteral("Pictures/Ravik");
inline const QString kLibraryImagesFolder = QStringLiteral("Images");
inline const QString kLibraryVideosFolder = QStringLiteral("Videos");
inline const QString kLibraryDatabaseFolder = QStringLiteral("Database");
inline const QString kLibraryDatabaseFileName = QStringLiteral("RavikDatabase.db");
inline const QString kLibraryDatabaseBackupFileName = QStringLiteral(".~RavikDatabase.db");

// Makes sure a library package exists where the settings say, creating it on the first launch, moving the
// older layout into it after an upgrade, and falling back to the default package in the home folder
// when the configured one cannot be made. Runs on the library-loading worker thread.
class RKPackageController {
public:
    // The library folders hold the user's documents: readable, writable and searchable by the user only.
    static constexpr unsigned kPackageFolderMode = 0700;

    // The settings and the home folder are those of the running user unless given (tests give their own).
    explicit RKPackageController(std::shared_ptr<RKPackageControllerDelegate> delegate);
    RKPackageController(std::shared_ptr<RKPackageControllerDelegate> delegate,
                        platform::UserDefaults &defaults, QString homeFolder);

    // Launch type: 1 the same version ran before, 2 the first launch after an upgrade, 3 the very first.
    void doInitialSettings(unsigned launchType);
    // Creates the folder and its missing parents; the folder itself for the user only (an existing one is
    // narrowed to the user). The database builder makes the package's Database folder the same way.
    [[nodiscard]] static platform::Error createNewPackageAtPath(const QString &path);
    void handleError(const platform::Error &error);
    void postErrorNotification();
    // Adopts an existing folder as the library of this run and the following ones.
    void setPackagePath(const QString &path);

    // The home folder followed by "/Pictures/Ravik/RavikLibrary.libRavik".
    QString defaultPackagePath() const;

private:
    std::shared_ptr<RKPackageControllerDelegate> mDelegate;
    platform::UserDefaults &mDefaults;
    QString mHomeFolder;
};
