#include "FuzzSupport.h"

#include "Platform/Media/MovieFile.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::startApplication();
    return 0;
}

// A movie or sound file given to the program (an import, a recording left by a crash): opened through our
// wrapper, its tracks read and a frame asked for, it is read or refused, never a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("input.mov"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(fuzzsupport::bytes(data, size));
    file.close();
    std::unique_ptr<platform::MovieFile> movie = platform::MovieFile::open(path);
    if (!movie)
        return 0;
    (void)movie->naturalSize();
    if (movie->isPlayable())
        (void)movie->frameAtTime(movie->duration().seconds() / 2);
    return 0;
}
