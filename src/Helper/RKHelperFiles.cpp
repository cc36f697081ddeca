/*
 * Makes folders and writes property lists, byte arrays and streamed data so that a successful
 * write ends as a file of mode 0600. The three writers end in restrict, which takes the outcome of
 * the write and changes the mode only when that was true, so the caller gets one answer for both
 * steps. No state is kept between calls.
 */
#include "Helper/RKHelperFiles.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKPackageFiles.h"
#include "Document/RKXmlWriter.h"
#include "Helper/HelperLogging.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/PropertyList.h"

#include <QSaveFile>

namespace RKHelperFiles {

bool createFolder(const QString &path)
{
    platform::Error error;
    if (!platform::createFolderPath(path, 0700, 0700, &error)) {
        qCWarning(lcHelper) << "cannot make the folder" << path << error.localizedDescription();
        return false;
    }
    return true;
}

bool writePropertyList(const QVariant &value, const QString &path)
{
    platform::Error error;
    if (!platform::PropertyList::writeFile(value, path, &error)) {
        qCWarning(lcHelper) << "cannot write" << path << error.localizedDescription();
        return false;
    }
    return restrict(true, path);
}

bool writeFile(const QByteArray &data, const QString &path)
{
    // Empty data answers false before anything is written, so a file already at the path stays as
    // it was.
    return !data.isEmpty() &&restrict(RKPackageFiles::writeFileAtomically(data, path), path);
}

bool writeFileFrom(const std::function<bool(const ByteSink &sink)> &produce, const QString &path)
{
    QSaveFile file(path);
    // The chain stops at its first failure: produce does not run without an open file, and commit,
    // which puts the new content at the path, is not reached when produce answers false.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         produce([&file](const char *data, qsizetype size) {
                             return platform::writeInPieces(file, data, size);
                         }) &&
                         file.commit();
    if (!written) {
        qCWarning(lcHelper) << "cannot write" << path << file.errorString();
        file.cancelWriting();
        return false;
    }
    return restrict(true, path);
}

void startDocumentRoot(RKXmlWriter &writer)
{
    writer.startElement(kRavikDocumentName);
    writer.setStringAttribute(kDocumentVersionKey, kDocumentVersion);
}

bool restrict(bool written, const QString &path)
{
    if (!written)
        return false;
    platform::Error error;
    // A false from here after a good write means that the new content is in place but its mode
    // could not be changed.
    if (!platform::setPathMode(path, 0600, &error)) {
        qCWarning(lcHelper) << "cannot make" << path << "the user's alone:" << error.localizedDescription();
        return false;
    }
    return true;
}

} // namespace RKHelperFiles
