/*
 * Judges whether an install may be swapped for an update and does the file work of the swap. Each
 * instance is bound to one prefix: stage unpacks into a sibling folder, replaceWith exchanges that
 * folder with the prefix, and discard deletes such a folder. A tree has to come through stage
 * before replaceWith, since stage is where the program and version inside it are checked. After
 * the exchange the staged path holds the former version, so rememberReplacedTree stores this path
 * in the settings for removeReplacedTree to pick up later.
 */
#include "Application Controller/SoftwareUpdate/RKUpdateInstaller.h"

#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/VersionComparator.h"
#include "Platform/Update/TreeExchange.h"
#include "Platform/Update/ZipUnpacker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcUpdateInstall, "ravik.update.install")

namespace {

// Shared by stage, which names the folder with it, and discard, which recognises the folder by it;
// folders made under another tag are refused by discard.
const QString kStagingTag = QStringLiteral("update");
const QString kUpdateErrorDomain = QStringLiteral("RavikUpdate");
const QString kProgramName = QStringLiteral("Ravik");

// What make install puts into a prefix; a prefix holding anything else is shared with other programs.
const QSet<QString> kTopLevel = {QStringLiteral("bin"), QStringLiteral("lib"), QStringLiteral("share"),
                                 QStringLiteral("etc")};
// Names are matched exactly, so a new program installed into bin has to be added here or kind()
// answers kManaged.
const QSet<QString> kPrograms = {QStringLiteral("Ravik"), QStringLiteral("RavikHelper"),
                                 QStringLiteral("ClipTrimmer"), QStringLiteral("QuickLookPreview")};
const QSet<QString> kShared = {QStringLiteral("ravik"), QStringLiteral("applications"),
                               QStringLiteral("thumbnailers"), QStringLiteral("mime")};

// Hidden and system entries are listed too, so that a dot file or a broken link also counts as
// something foreign.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// True for an empty list: a missing or empty lib folder, for example, does not stop an install
// from being the program's own.
bool allIn(const QStringList &names, const std::function<bool(const QString &)> &allowed)
{
    return std::all_of(names.begin(), names.end(), allowed);
}

bool ownedWritableFolder(const QString &path)
{
    const std::optional<platform::FileStatus> status = platform::fileStatus(path, false);
    return status && status->isFolder && status->ownerId == platform::currentUserId() &&
           platform::isWritablePath(path);
}

QString versionOfTree(const QString &tree)
{
    const QVariantMap info =
        platform::PropertyList::readFile(tree + QStringLiteral("/share/ravik/resources/Info.plist")).toMap();
    return info.value(QStringLiteral("CFBundleShortVersionString")).toString();
}

// Lets a failing caller fill in the error and return in one statement; a null error is allowed.
bool failed(platform::Error *error, const QString &description)
{
    if (error)
        *error = platform::Error::withDescription(kUpdateErrorDomain, 1, description);
    return false;
}

} // namespace

// cleanPath drops a trailing slash, so "/home/a/Ravik/" becomes "/home/a/Ravik". discard relies on
// this, because the file name of a path ending in a slash is empty.
RKUpdateInstaller::RKUpdateInstaller(QString prefix) : mPrefix(QDir::cleanPath(std::move(prefix)))
{
}

RKUpdateInstaller RKUpdateInstaller::running()
{
    // The program lies in <prefix>/bin, and absolutePath drops the last component, which leaves
    // the prefix.
    return RKUpdateInstaller(QFileInfo(QCoreApplication::applicationDirPath()).absolutePath());
}

QString RKUpdateInstaller::program() const
{
    return mPrefix + QStringLiteral("/bin/") + kProgramName;
}

RKUpdateInstaller::Kind RKUpdateInstaller::kind() const
{
    if (!QFileInfo(program()).isExecutable() ||
        !QFileInfo(mPrefix + QStringLiteral("/share/ravik/resources")).isDir())
        return Kind::kNotInstalled;
    return isOwnFolder() ? Kind::kOwnFolder : Kind::kManaged;
}

bool RKUpdateInstaller::isOwnFolder() const
{
    static const QStringList systemFolders = {QStringLiteral("/usr"), QStringLiteral("/opt"),
                                              QStringLiteral("/bin"), QStringLiteral("/lib"),
                                              QStringLiteral("/snap")};
    // Links are resolved first, so a link in the home folder that leads to /usr/local is judged as
    // /usr/local. The result is empty when the prefix does not exist, which is refused below.
    const QString real = QFileInfo(mPrefix).canonicalFilePath();
    for (const QString &system : systemFolders) {
        // The added slash keeps a folder such as /optional from matching /opt.
        if (real == system || real.startsWith(system + QLatin1Char('/')))
            return false;
    }
    // The parent must be writable as well, because the staging folder is created in it and the
    // swap changes its entries.
    const QString parent = QFileInfo(real).absolutePath();
    if (real.isEmpty() || real == QLatin1String("/") || !ownedWritableFolder(real) ||
        !ownedWritableFolder(parent))
        return false;
    // Only the program's own files: the same swap would otherwise replace other programs' too.
    return allIn(entries(real), [](const QString &name) { return kTopLevel.contains(name); }) &&
           allIn(entries(real + QStringLiteral("/bin")),
                 [](const QString &name) { return kPrograms.contains(name); }) &&
           allIn(entries(real + QStringLiteral("/share")),
                 [](const QString &name) { return kShared.contains(name); }) &&
           allIn(entries(real + QStringLiteral("/lib")), [](const QString &name) {
               return name.startsWith(QLatin1String("libBF")) || name == QLatin1String("ravik");
           });
}

QString RKUpdateInstaller::stage(const QString &archive, const QString &version, platform::Error *error) const
{
    // Placed beside the install and not in a temporary folder: discard accepts only folders with
    // the same parent as the prefix.
    const QString staged = platform::makeSiblingFolder(mPrefix, kStagingTag, error);
    if (staged.isEmpty())
        return {};
    if (!platform::unpackZipArchive(archive, staged, error)) {
        discard(staged);
        return {};
    }
    // A second installer set on the staged tree finds its bin/Ravik by the same rule as for the
    // real install.
    const RKUpdateInstaller tree(staged);
    const QString stagedVersion = versionOfTree(staged);
    // The version has to match exactly, not just be newer: when 2.1 is expected and the tree says
    // 2.0, the folder is removed and the error names both.
    if (!QFileInfo(tree.program()).isExecutable() || platform::compareVersions(stagedVersion, version) != 0) {
        discard(staged);
        failed(error,
               QStringLiteral("the archive holds no Ravik %1 (found \"%2\")").arg(version, stagedVersion));
        return {};
    }
    // The tree takes the place of the install: readable by all like the one it replaces.
    platform::setPathMode(staged, 0755);
    return staged;
}

// Expects the path that stage returned, as the tree's contents are not looked at again here.
bool RKUpdateInstaller::replaceWith(const QString &staged, platform::Error *error) const
{
    if (!platform::exchangePaths(staged, mPrefix, error))
        return false;
    qCInfo(lcUpdateInstall) << "installed the update into" << mPrefix << "; the former version is in"
                            << staged;
    return true;
}

bool RKUpdateInstaller::discard(const QString &staged) const
{
    const QFileInfo info(staged);
    // For the prefix /home/a/Ravik the name must begin with ".Ravik-update-" and the folder must
    // lie in /home/a. A link is refused, so that nothing it points to gets cleared.
    const QString expected = QStringLiteral(".") + QFileInfo(mPrefix).fileName() + QLatin1Char('-') +
                             kStagingTag + QLatin1Char('-');
    if (staged.isEmpty() || info.absolutePath() != QFileInfo(mPrefix).absolutePath() ||
        !info.fileName().startsWith(expected) || info.isSymLink() || !info.isDir())
        return false;
    // rmdir removes only an empty folder, hence the clearing first. It is tried even after an
    // incomplete clearing, but the answer is true only when both succeed.
    const bool cleared = platform::clearFolder(staged);
    return QDir().rmdir(staged) && cleared;
}

void RKUpdateInstaller::rememberReplacedTree(platform::UserDefaults &defaults, const QString &path)
{
    defaults.setObject(path, kUpdateReplacedTreeKey);
    defaults.synchronize();
}

void RKUpdateInstaller::removeReplacedTree(platform::UserDefaults &defaults)
{
    const QString replaced = defaults.stringForKey(kUpdateReplacedTreeKey);
    if (replaced.isEmpty())
        return;
    // The key goes before the folder does, so the removal is tried once; if it fails, the folder
    // stays and later starts do not try again.
    defaults.removeObjectForKey(kUpdateReplacedTreeKey);
    defaults.synchronize();
    // Only a folder beside the running install of the staging name is ever removed.
    if (!running().discard(replaced))
        qCInfo(lcUpdateInstall) << "left the former version in" << replaced;
}
