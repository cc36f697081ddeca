#include "FuzzSupport.h"

#include <QLoggingCategory>

#include "DeviceLink/RKPacketInterpreter.h"
#include "Platform/Foundation/BinaryPropertyList.h"
#include "Platform/Foundation/KeyedArchive.h"

// What a phone sends as a picture and what the settings hold as remembered peers: binary property lists
// and the keyed archives on them. Whatever reads must write back and read back the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::startApplication();
    // A line for every refused input would slow the run to a crawl.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("ravik.*=false"));
        return true;
    }();
    (void)quiet;
    const QByteArray input = fuzzsupport::bytes(data, size);
    const QVariant value = platform::BinaryPropertyList::fromData(input);
    if (value.isValid()) {
        const QByteArray written = platform::BinaryPropertyList::toData(value);
        if (!written.isEmpty())
            fuzzsupport::check(platform::BinaryPropertyList::fromData(written).isValid());
    }
    if (const auto bytes = platform::KeyedArchive::dataFromArchive(input))
        fuzzsupport::check(
            platform::KeyedArchive::dataFromArchive(platform::KeyedArchive::archivedData(*bytes)) == *bytes);
    if (const auto strings = platform::KeyedArchive::stringListFromArchive(input))
        fuzzsupport::check(platform::KeyedArchive::stringListFromArchive(
                               platform::KeyedArchive::archivedStringList(*strings)) == *strings);
    (void)RKPacketInterpreter::imageFromPayload(input);
    return 0;
}
