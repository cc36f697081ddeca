/*
 * Puts one file tree in another's place without a gap. makeSiblingFolder gives a private folder
 * next to a path, where a replacement can be built, and exchangePaths then swaps two names in one
 * rename call. They share no state; each fills error only when given one, with errno as its code.
 */
#include "Platform/Update/TreeExchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

namespace platform {

namespace {

const QString kTreeErrorDomain = QStringLiteral("RavikTreeExchange");

} // namespace

QString makeSiblingFolder(const QString &path, const QString &tag, Error *error)
{
    // Cleaning drops a trailing slash, which would leave fileName() empty: "/opt/app/" with the
    // tag "new" gives the pattern "/opt/.app-new-XXXXXX".
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                           QLatin1Char('-') + tag + QStringLiteral("-XXXXXX"));
    // mkdtemp writes the chosen letters over the X's in this buffer, so pattern holds the real
    // name afterwards.
    if (!::mkdtemp(pattern.data())) {
        if (error)
            *error = Error::withDescription(kTreeErrorDomain, errno,
                                            QStringLiteral("cannot make a folder beside %1: %2")
                                                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return {};
    }
    return QFile::decodeName(pattern);
}

bool exchangePaths(const QString &first, const QString &second, Error *error)
{
    const QByteArray from = QFile::encodeName(first);
    const QByteArray to = QFile::encodeName(second);
    // RENAME_EXCHANGE fails when either name is missing; it never falls back to a plain rename.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return true;
    if (error)
        *error =
            Error::withDescription(kTreeErrorDomain, errno,
                                   QStringLiteral("cannot swap %1 and %2: %3")
                                       .arg(first, second, QString::fromLocal8Bit(std::strerror(errno))));
    return false;
}

} // namespace platform
