#include "FuzzSupport.h"

#include "Platform/Text/RtfReader.h"
#include "Platform/Text/RtfWriter.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::startApplication();
    return 0;
}

// Rich text from the pasteboard and from documents: what is read writes back as RTF that reads again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<platform::AttributedString> text =
        platform::RtfReader::read(fuzzsupport::bytes(data, size));
    if (!text)
        return 0;
    const QByteArray rtf = platform::RtfWriter::rtfFromRange(*text, {0, text->length()});
    const std::optional<platform::AttributedString> again = platform::RtfReader::read(rtf);
    fuzzsupport::check(again.has_value());
    return 0;
}
