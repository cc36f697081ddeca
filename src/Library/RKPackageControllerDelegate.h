#pragma once

#include <QString>

// What the package controller asks of the application controller when it moves an older library into a
// new package: the database builder copies the old database, the organizer the old document packages
// (reporting progress to the library browser). Both do nothing by default.
class RKPackageControllerDelegate {
public:
    virtual ~RKPackageControllerDelegate() = default;

    // The old "RavikDatabase.db" (or its backup) becomes the package's database.
    virtual void copyDatabaseToPath(const QString &packagePath) { (void)packagePath; }
    // The document packages of the old document folder are copied into the library, synchronously.
    virtual void copyImagesFromPath(const QString &oldFolder, const QString &packagePath)
    {
        (void)oldFolder;
        (void)packagePath;
    }
};
