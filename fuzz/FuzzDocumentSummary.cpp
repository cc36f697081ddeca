#include "FuzzSupport.h"

#include "Document/RKImageDocument.h"
#include "Document/RKMovieDocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::startApplication();
    return 0;
}

// A package's summary, which the library reads for every document it lists (and a rebuild for every package
// it finds): read by both kinds of document, it gives a document or none, never a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("Input.ravik"));
    QDir().mkpath(package);
    QFile summary(package + QStringLiteral("/Summary.plist"));
    if (!summary.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    summary.write(fuzzsupport::bytes(data, size));
    summary.close();
    RKImageDocument image;
    image.readSummary(package);
    (void)image.documentName();
    RKMovieDocument movie;
    movie.readSummary(package);
    (void)movie.documentName();
    return 0;
}
