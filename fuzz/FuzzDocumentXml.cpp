#include "FuzzSupport.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"

#include "support/StrictXml.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::startApplication();
    return 0;
}

// The document reader on outside XML: it reads or refuses, and what it read writes back as XML that reads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto document = std::make_shared<RKImageDocument>();
    document->initMembers();
    if (document->parseDocumentData(fuzzsupport::bytes(data, size)))
        return 0;
    RKXmlWriter writer;
    writer.startElement(kRavikDocumentName);
    writer.startElement(kAnnotationContainerElement);
    if (!document->serializeAnnotationContainer(writer))
        return 0;
    writer.endElement();
    writer.endElement();
    const QByteArray xml = writer.xmlData();
    if (xml.isEmpty())
        return 0; // refused as unwritable: nothing broken reaches a file
    fuzzsupport::check(strictxml::isWellFormed(xml));
    return 0;
}
