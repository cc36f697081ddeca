#include "Helper/RKDocumentPathGenerator.h"

#include "Document/RKDocumentKeys.h"
#include "Helper/HelperLogging.h"
#include "Helper/RKHelperFiles.h"
#include "Helper/RKHelperKeys.h"
#include "Platform/Foundation/FileNames.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {
const QString kPackageExtension = QStringLiteral("ravik");
const QString kImagesFolder = QStringLiteral("Images");
const QString kVideosFolder = QStringLiteral("Videos");
} // namespace

RKDocumentPathGenerator::RKDocumentPathGenerator(platform::UserDefaults &defaults) : mDefaults(defaults)
{
}

QString RKDocumentPathGenerator::libraryLocation() const
{
    const QString stored = mDefaults.stringForKey(kPackageLoaction);
    return stored.isEmpty() ? QDir::home().filePath(QStringLiteral("Pictures/Ravik/RavikLibrary.libRavik"))
                            : stored;
}

QString RKDocumentPathGenerator::timeStamp(const QDateTime &date)
{
    // English AM/PM as the names have always had; the digits never depend on the locale.
    return QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd_hh-mm-ss_AP"));
}

QString RKDocumentPathGenerator::documentNameForDocumentWithCreationDate(const QDateTime &date)
{
    // A helper the main application never gave its settings names as the registered defaults do: the
    // prefix and a time stamp.
    const QVariant storedType = mDefaults.objectForKey(kDocumentNameType);
    const qint64 type = storedType.isValid() ? storedType.toLongLong() : 1;
    const QVariant storedPrefix = mDefaults.objectForKey(kPrefixFormat);
    const QString prefix =
        storedPrefix.isValid() ? storedPrefix.toString() : QStringLiteral("Ravik_Capture ");
    qCDebug(lcHelper) << "prefix" << prefix;
    const QString name =
        type == 1 ? prefix + timeStamp(date.isValid() ? date : QDateTime::currentDateTime()) : prefix;
    // A prefix from the settings never leads out of the library: only what cannot stand in one file name
    // changes ('/', NUL, "." and ".."), blanks and dots stay.
    return generateUniqueNameForDocumentGivenName(platform::safeFileName(name, 16));
}

QString RKDocumentPathGenerator::generateUniqueNameForDocumentGivenName(const QString &name) const
{
    // Only an extension of our own packages is taken off; other dots are part of the name.
    QString base = name.endsWith(QLatin1Char('.') + kPackageExtension)
                       ? name.left(name.size() - kPackageExtension.size() - 1)
                       : name;
    // An empty name would make the hidden package ".ravik".
    if (base.isEmpty())
        base = platform::localized(QStringLiteral("untitled"));
    const QDir library(libraryLocation());
    QString candidate = base;
    QString fileName = candidate + QLatin1Char('.') + kPackageExtension;
    for (int n = 1;; ++n) {
        if (!candidate.isEmpty())
            fileName = candidate + QLatin1Char('.') + kPackageExtension;
        const bool taken = mDocumentNamesList.contains(candidate) ||
                           QFileInfo::exists(library.filePath(kImagesFolder + QLatin1Char('/') + fileName)) ||
                           QFileInfo::exists(library.filePath(kVideosFolder + QLatin1Char('/') + fileName));
        if (!taken)
            return candidate;
        candidate = base + QString::number(n + 1);
    }
}

QString RKDocumentPathGenerator::documentPathForMediaType(int mediaType, const QDateTime &date)
{
    const QString library = libraryLocation();
    // The library and any folder above it that the helper makes are the user's alone.
    if (!RKHelperFiles::createFolder(library))
        return {};
    const QString name = documentNameForDocumentWithCreationDate(date);
    const QString path =
        QStringLiteral("%1/%2/%3.ravik")
            .arg(library, mediaType == kDocumentMediaTypeMovie ? kVideosFolder : kImagesFolder, name);
    mDocumentNamesList.append(name);
    mDefaults.setObject(mDocumentNamesList, kSavedDocumentsNameList);
    mDefaults.synchronize();
    return path;
}
