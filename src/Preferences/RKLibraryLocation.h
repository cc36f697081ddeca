#pragma once

#include <QString>

namespace platform {
class UserDefaults;
}

// The library's place as the General pane shows and changes it: the start folders of its two panels,
// the package a typed location stands for, the text the location field shows, and the access the user
// needs to the new package before the restart.
class RKLibraryLocation {
public:
    RKLibraryLocation() = delete;

    inline static const QString kLibraryExtension = QStringLiteral("libRavik");

    // The panel's start folder: the setting's folder when set, else the home folder's Pictures, else home.
    static QString startFolder(const platform::UserDefaults &defaults, const QString &key,
                               const QString &home);
    // A location ending in ".libRavik" stays; any other becomes a folder holding <its name>.libRavik.
    static QString libraryURLWithExtensionForURL(const QString &location);
    // Makes the package folder (and the folders above it); false when it is not there afterwards.
    static bool createLibraryFolder(const QString &libraryPath);
    // The folders holding the package joined by the delimiter, then the delimiter and the package's name.
    static QString displayedLocation(const QString &libraryPath);
    // Read, write and search for the user on the package and the folder holding it; others as they were.
    static void grantUserAccess(const QString &libraryPath);
};
