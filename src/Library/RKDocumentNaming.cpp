#include "Library/RKDocumentNaming.h"
#include "Library/RKOrganizerRoles.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKPackageFiles.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/FileNames.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <algorithm>

namespace {

const QString kCopyWord = QStringLiteral("copy");

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

QString folderForMediaType(int mediaType)
{
    return mediaType == kDocumentMediaTypeImage ? kLibraryImagesFolder : kLibraryVideosFolder;
}

} // namespace

QString RKDocumentNaming::libraryFolder() const
{
    return defaults().stringForKey(kPackageLocationKey);
}

QString RKDocumentNaming::documentNameTimeStampFormat() const
{
    // A 12-hour clock with the period symbol; the current locale names the period.
    return QStringLiteral("yyyy-MM-dd_hh-mm-ss_AP");
}

QString RKDocumentNaming::documentName(const RKDocument *document)
{
    const QVariant prefixSetting = defaults().objectForKey(kPrefixFormatKey);
    const QVariant typeSetting = defaults().objectForKey(kDocumentNameTypeKey);
    QString name = prefixSetting.isValid() ? prefixSetting.toString() : kDefaultPrefixFormat;
    const int nameType = typeSetting.isValid() ? typeSetting.toInt() : kDefaultDocumentNameType;
    if (nameType == 1) {
        const QDateTime date = document && document->creationDate().isValid() ? document->creationDate()
                                                                              : QDateTime::currentDateTime();
        name += QLocale().toString(date.toLocalTime(), documentNameTimeStampFormat());
    }
    return generateUniqueNameForDocumentGivenName(name);
}

bool RKDocumentNaming::isNameTaken(const QString &candidate) const
{
    std::lock_guard guard(mOrganizer.lock());
    if (mDocumentNamesDictionary.contains(candidate))
        return true;
    const QString folder = libraryFolder();
    const QString package = candidate + QLatin1Char('.') + kDocumentExtension;
    return QFileInfo::exists(folder + QLatin1Char('/') + kLibraryImagesFolder + QLatin1Char('/') + package) ||
           QFileInfo::exists(folder + QLatin1Char('/') + kLibraryVideosFolder + QLatin1Char('/') + package);
}

QString RKDocumentNaming::uniqueName(const QString &base)
{
    std::lock_guard guard(mOrganizer.lock());
    QString candidate = base;
    for (qint64 counter = 1; isNameTaken(candidate);) {
        ++counter;
        candidate =
            base + (creatingDuplicateDoc ? QStringLiteral(" ") : QString()) + QString::number(counter);
    }
    return candidate;
}

QString RKDocumentNaming::generateUniqueNameForDocumentGivenName(const QString &name)
{
    // Only the last extension goes: "a.b.png" is tried as "a.b".
    QString base = RKPackageFiles::safeFileName(name, QString());
    if (const qsizetype dot = base.lastIndexOf(QLatin1Char('.')); dot > 0)
        base.truncate(dot);
    if (base.isEmpty())
        base = RKPackageFiles::safeFileName(kDefaultPrefixFormat);
    return uniqueName(base);
}

QString RKDocumentNaming::getNameForDocumentCopy(const QString &startText, qint64 startNumber)
{
    std::lock_guard guard(mOrganizer.lock());
    const qsizetype digits = QString::number(startNumber).size();
    QString candidate = startText;
    for (qint64 number = startNumber + 1; isNameTaken(candidate); ++number)
        candidate = startText.left(startText.size() - digits) + QString::number(number);
    return candidate;
}

QString RKDocumentNaming::generateUniqueNameForDuplicateDocument(const QString &name)
{
    std::lock_guard guard(mOrganizer.lock());
    creatingDuplicateDoc = true;
    const QString safe = RKPackageFiles::safeFileName(name);
    const QStringList words = safe.split(QLatin1Char(' '));
    const qsizetype count = words.size();
    QString result;
    if (count >= 1 && words.last() == kCopyWord) {
        result = getNameForDocumentCopy(safe + QStringLiteral(" 2"), 2);
    } else if (count >= 2 && words.at(count - 2) == kCopyWord && isCharacterValid(words.last()) &&
               !words.last().isEmpty()) {
        bool ok = false;
        const qint64 number = words.last().toLongLong(&ok);
        result = ok ? getNameForDocumentCopy(safe, number) : uniqueName(safe + QStringLiteral(" copy"));
    } else {
        result = uniqueName(safe + QStringLiteral(" copy"));
    }
    creatingDuplicateDoc = false;
    return result;
}

void RKDocumentNaming::setDocumentPath(const std::shared_ptr<RKDocument> &document)
{
    if (!document)
        return;
    std::lock_guard guard(mOrganizer.lock());
    QString name = document->documentName();
    // A stored name (a database row, a package on disk) names its package exactly as it stands. Only a
    // name that could not be one package inside the folder at all (a damaged row: a separator, a control
    // character, "..", too long) is made safe, so the path never leaves the library.
    const qsizetype extensionBytes = kDocumentExtension.size() + 1;
    if (name.isEmpty()) {
        name = documentName(document.get());
    } else if (platform::safeFileName(name, extensionBytes) != name) {
        qCWarning(lcOrganizer) << "the document name" << name << "cannot name a package; it is made safe";
        name = generateUniqueNameForDocumentGivenName(RKPackageFiles::safeFileName(name) + u'.' +
                                                      kDocumentExtension);
    }
    document->setDocumentName(name);
    mDocumentNamesDictionary.insert(name);
    document->setDocumentPath(QStringLiteral("%1/%2/%3.%4")
                                  .arg(libraryFolder(), folderForMediaType(document->documentMediaType()),
                                       name, kDocumentExtension));
}

QString RKDocumentNaming::newDocumentPath(bool create)
{
    const QString path =
        QStringLiteral("%1/%2/%3.%4")
            .arg(libraryFolder(), kLibraryVideosFolder, documentName(nullptr), kDocumentExtension);
    // The first write into the package fails and says so when its folder cannot be made.
    if (create && !QFileInfo::exists(path) && !RKPackageFiles::createPackageFolder(path))
        qCWarning(lcOrganizer) << "the package" << path << "cannot be made";
    return path;
}

QString RKDocumentNaming::movieDocumentPath(const QString &packagePath)
{
    const QString name = QFileInfo(packagePath).completeBaseName();
    return QStringLiteral("%1/%2/%3.mov").arg(packagePath, kOriginalMovieFolder, name);
}

QString RKDocumentNaming::packagePathIn(const QString &folder, const QString &name)
{
    return folder + u'/' + name + u'.' + kDocumentExtension;
}

bool RKDocumentNaming::isCharacterValid(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

void RKDocumentNaming::reserveName(const QString &name)
{
    std::lock_guard guard(mOrganizer.lock());
    mDocumentNamesDictionary.insert(name);
}

void RKDocumentNaming::removeDocumentName(const QString &name)
{
    std::lock_guard guard(mOrganizer.lock());
    mDocumentNamesDictionary.remove(name);
}

QSet<QString> RKDocumentNaming::names() const
{
    std::lock_guard guard(mOrganizer.lock());
    return mDocumentNamesDictionary;
}

void RKDocumentNaming::forgetNames()
{
    std::lock_guard guard(mOrganizer.lock());
    mDocumentNamesDictionary.clear();
}
