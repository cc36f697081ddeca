#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

namespace platform {
class UserDefaults;
}

// Where the program is installed, and the replacement of that install by an unpacked update. Only an
// install in a folder of its own that this user may write (make install PREFIX=<folder in the home
// folder>) is replaced here; one under /usr or among other programs' files belongs to whoever put it
// there (the package manager), and is only told of a newer version.
class RKUpdateInstaller {
public:
    enum class Kind {
        // A folder of the program's own that this user may write: updates are installed.
        kOwnFolder,
        // Installed by the system's package manager, or into a folder other programs share.
        kManaged,
        // Not an install: run from its build folder.
        kNotInstalled,
    };

    // The install the program at prefix (the folder holding bin/Ravik and share/ravik) is.
    explicit RKUpdateInstaller(QString prefix);
    // The install of the running program.
    static RKUpdateInstaller running();

    QString prefix() const { return mPrefix; }
    Kind kind() const;
    // The main program of the install.
    QString program() const;

    // Unpacks the verified archive into a new private folder beside the install and checks that it holds
    // this program at the version expected; answers that folder, or empty with the error filled in (the
    // folder is then gone again). Any thread.
    QString stage(const QString &archive, const QString &version, platform::Error *error) const;
    // Puts the staged tree in the install's place in one step; the tree replaced moves to the staged
    // folder's name, kept until the new version has started. False with the error filled in, and the
    // install untouched, when the swap fails.
    bool replaceWith(const QString &staged, platform::Error *error) const;
    // Removes what a staging or a replacement left: a folder beside this install of the name stage makes.
    bool discard(const QString &staged) const;

    // What an earlier update replaced, kept until this version started; removed now.
    static void removeReplacedTree(platform::UserDefaults &defaults);
    static void rememberReplacedTree(platform::UserDefaults &defaults, const QString &path);

private:
    bool isOwnFolder() const;

    QString mPrefix;
};

inline const QString kUpdateReplacedTreeKey = QStringLiteral("UpdateReplacedTree");
