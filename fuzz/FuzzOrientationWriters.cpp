#include "FuzzSupport.h"

#include "Platform/Imaging/ImageMetadata.h"
#include "Platform/Imaging/ImageTypes.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::startApplication();
    return 0;
}

// The orientation writers take encoded files: each either gives the file back unchanged or adds one block,
// and the headers then read the orientation that was written.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int orientation = 1 + data[0] % 8;
    const QByteArray input = fuzzsupport::bytes(data + 1, size - 1);
    for (const QString &type : {platform::kImageTypeJPEG, platform::kImageTypePNG}) {
        const QByteArray output = type == platform::kImageTypeJPEG
                                      ? platform::jpegWithOrientation(input, orientation)
                                      : platform::pngWithOrientation(input, orientation);
        if (output == input)
            continue;
        fuzzsupport::check(output.size() > input.size());
        // Only inserted: the input is the output without one run of bytes.
        qsizetype from = 0;
        while (from < input.size() && input.at(from) == output.at(from))
            ++from;
        const qsizetype added = output.size() - input.size();
        fuzzsupport::check(output.mid(from + added) == input.mid(from));
        fuzzsupport::check(platform::readImageHeaderInfo(output, type).orientation == orientation);
    }
    return 0;
}
