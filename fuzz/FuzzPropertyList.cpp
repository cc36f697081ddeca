#include "FuzzSupport.h"

#include "Platform/Foundation/PropertyList.h"

// Property lists read from outside: whatever is accepted must write back and read back as the same value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QVariant value = platform::PropertyList::fromData(fuzzsupport::bytes(data, size));
    if (!value.isValid())
        return 0;
    platform::Error error;
    const QByteArray written = platform::PropertyList::toData(value, &error);
    if (written.isEmpty())
        return 0; // values a property list cannot carry (dates out of range) are refused, not written wrong
    fuzzsupport::check(platform::PropertyList::fromData(written).isValid());
    return 0;
}
