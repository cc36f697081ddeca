/*
 * Feeds one input to the program's own XML parser and to Qt's stream reader, and compares what the
 * two report. Both sides write into the same kind of event list, so equal lists mean equal element
 * names, attributes and text. The program's parser runs first, because the text it decodes is what
 * Qt's reader is then given. An input that gives no text, or one with a document type, ends
 * without a comparison.
 */
#include "FuzzSupport.h"

#include "Platform/Foundation/XmlParser.h"
#include "Platform/Foundation/XmlTextReader.h"

#include <QStringList>
#include <QXmlStreamReader>

#include "support/StrictXml.h"

#include <optional>

namespace {

// The events of a parse as text: elements with their attributes, runs of text inside the root joined.
class Events : public platform::XmlParserDelegate {
public:
    QStringList list;
    QString pending;
    // The number of open elements. Text counts only while this is above zero, which drops the
    // white space around the root.
    int depth = 0;

    // The two readers may cut one run of text at different places, so its pieces gather in pending
    // and become a single entry when a tag or the end of the parse comes: "a" and "b" give one
    // entry 'ab'.
    void flush()
    {
        if (!pending.isEmpty())
            list << QStringLiteral("'") + pending + QStringLiteral("'");
        pending.clear();
    }
    void didStartElement(platform::XmlParser &, const QString &name,
                         const platform::XmlAttributes &attributes) override
    {
        start(name, attributes);
    }
    void foundCharacters(platform::XmlParser &, const QString &text) override { characters(text); }
    void didEndElement(platform::XmlParser &, const QString &name) override { end(name); }

    void start(const QString &name, const platform::XmlAttributes &attributes)
    {
        flush();
        QString event = QStringLiteral("<") + name;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            event += QStringLiteral(" ") + it.key() + QStringLiteral("=") + it.value();
        list << event;
        ++depth;
    }
    void characters(const QString &text)
    {
        if (depth > 0)
            pending += text;
    }
    void end(const QString &name)
    {
        flush();
        list << QStringLiteral("</") + name;
        --depth;
    }
};

// Gives no value when Qt's reader ends with an error or strictxml refuses a name; the events
// gathered up to there are dropped.
std::optional<QStringList> eventsByQt(const QString &text)
{
    QXmlStreamReader reader(text);
    strictxml::configure(reader);
    Events events;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (!strictxml::namesAreValid(reader))
                return std::nullopt;
            platform::XmlAttributes attributes;
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
            // Qt's reader reports namespace declarations apart from the attributes. They are put
            // back under their written names, so that xmlns:a="u" becomes the key xmlns:a with the
            // value u.
            for (const QXmlStreamNamespaceDeclaration &declaration : reader.namespaceDeclarations()) {
                const QString prefix = declaration.prefix().toString();
                attributes.insert(prefix.isEmpty() ? QStringLiteral("xmlns")
                                                   : QStringLiteral("xmlns:") + prefix,
                                  declaration.namespaceUri().toString());
            }
            events.start(reader.qualifiedName().toString(), attributes);
            break;
        }
        case QXmlStreamReader::EndElement:
            events.end(reader.qualifiedName().toString());
            break;
        case QXmlStreamReader::Characters:
            events.characters(reader.text().toString());
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return std::nullopt;
    events.flush();
    return events.list;
}

} // namespace

// Our XML reader against Qt's on the same decoded text: whatever Qt's reader reads, ours reads with the
// same events; what ours reads Qt's reads too, but for names with letters beyond ASCII, where ours
// takes the newer, wider tables of XML names.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    platform::XmlParser parser(fuzzsupport::bytes(data, size));
    Events ours;
    parser.setDelegate(&ours);
    const bool read = parser.parse();
    ours.flush();
    const QString &text = parser.documentText();
    if (text.isEmpty() || platform::XmlTextReader::hasDoctype(text))
        return 0; // not decoded, or read by Qt's reader itself
    const std::optional<QStringList> expected = eventsByQt(text);
    if (expected) {
        fuzzsupport::check(read);
        fuzzsupport::check(ours.list == *expected);
    } else if (read) {
        // One code unit of 0x80 or more is enough to excuse the difference: a text with é (0xE9)
        // passes, a pure ASCII text does not.
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        fuzzsupport::check(!ascii);
    }
    return 0;
}
