#include "FuzzSupport.h"

#include "Platform/Media/MovieFile.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::startApplication();
    return 0;
}

// A movie or sound file given to the program (an import, a recording left by a crash): opened through our
// wrapper, its tracks read and a frame asked for, it is read or refused, never a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path =
        fuzzsupport::fileHolding(QStringLiteral("input.mov"), fuzzsupport::bytes(data, size));
    if (path.isEmpty())
        return 0;
    std::unique_ptr<platform::MovieFile> movie = platform::MovieFile::open(path);
    if (!movie)
        return 0;
    (void)movie->naturalSize();
    if (movie->isPlayable())
        (void)movie->frameAtTime(movie->duration().seconds() / 2);
    return 0;
}
