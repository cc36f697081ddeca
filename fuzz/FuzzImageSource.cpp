#include "FuzzSupport.h"

#include "Platform/Imaging/ImageMetadata.h"
#include "Platform/Imaging/ImageSource.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::startApplication();
    return 0;
}

// Pictures from outside (imports, drops, the pasteboard): headers, properties and pixels read or refuse.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzsupport::bytes(data, size);
    platform::Error error;
    const std::shared_ptr<platform::ImageSource> source =
        platform::ImageSource::imageSourceWithData(bytes, &error);
    if (!source)
        return 0;
    platform::readImageHeaderInfo(bytes, source->type());
    source->properties();
    // Decoding is bounded by the header's size; huge pictures are left to the size check in the source.
    if (source->pixelSize().width() <= 4096 && source->pixelSize().height() <= 4096)
        source->image(platform::ImageSource::Reading::Upright, &error);
    return 0;
}
