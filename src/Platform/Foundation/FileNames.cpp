#include "Platform/Foundation/FileNames.h"

#include <QFile>
#include <QTextBoundaryFinder>

namespace platform {

QString safeFileName(const QString &name, qsizetype reservedBytes)
{
    QString result;
    result.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            result.append(c);
            result.append(name.at(++i));
        } else if (c == QLatin1Char('/') || c.category() == QChar::Other_Control || c.isSurrogate()) {
            result.append(QLatin1Char('_'));
        } else {
            result.append(c);
        }
    }

    const qsizetype limit = qMax<qsizetype>(1, kMaxFileNameBytes - reservedBytes);
    if (QFile::encodeName(result).size() > limit) {
        // Whole characters only: a base letter keeps its accents, an emoji its joined parts.
        QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, result);
        qsizetype fits = 0;
        for (qsizetype at = boundaries.toNextBoundary(); at > 0; at = boundaries.toNextBoundary()) {
            if (QFile::encodeName(result.left(at)).size() > limit)
                break;
            fits = at;
        }
        result.truncate(fits);
    }
    if (result == QLatin1String(".") || result == QLatin1String(".."))
        result.fill(QLatin1Char('_'));
    return result;
}

} // namespace platform
