#include "Platform/Foundation/XmlParser.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <optional>
#include <random>

#include "support/StrictXml.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using platform::XmlAttributes;
using platform::XmlParser;
using platform::XmlParserDelegate;

namespace {

// Records every event as a line of text.
class Recorder : public XmlParserDelegate {
public:
    QStringList events;
    QString prefix;

    void didStartDocument(XmlParser &) override { events << prefix + "begin"; }
    void didEndDocument(XmlParser &) override { events << prefix + "end"; }
    void didStartElement(XmlParser &, const QString &name, const XmlAttributes &attributes) override
    {
        QStringList pairs;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            pairs << it.key() + "=" + it.value();
        events << prefix + "<" + name + (pairs.isEmpty() ? "" : " " + pairs.join(' ')) + ">";
    }
    void foundCharacters(XmlParser &, const QString &text) override
    {
        if (!text.trimmed().isEmpty())
            events << prefix + "'" + text + "'";
    }
    void didEndElement(XmlParser &, const QString &name) override { events << prefix + "</" + name + ">"; }
    void parseErrorOccurred(XmlParser &parser, const platform::Error &) override
    {
        events << prefix + "error " + QString::number(parser.parserError().code());
    }
};

// Reads its own element and hands the parser back to the owner when that element ends, the way a
// document hands each annotation the parser.
class Child : public Recorder {
public:
    XmlParserDelegate *owner = nullptr;
    int depth = 0;

    void didStartElement(XmlParser &parser, const QString &name, const XmlAttributes &attributes) override
    {
        ++depth;
        Recorder::didStartElement(parser, name, attributes);
    }
    void didEndElement(XmlParser &parser, const QString &name) override
    {
        if (depth-- == 0) { // the end of the element it was handed
            events << prefix + "handback at </" + name + ">";
            parser.setDelegate(owner);
            return;
        }
        Recorder::didEndElement(parser, name);
    }
};

class Owner : public Recorder {
public:
    Child child;

    void didStartElement(XmlParser &parser, const QString &name, const XmlAttributes &attributes) override
    {
        Recorder::didStartElement(parser, name, attributes);
        if (name == "Annotation") {
            child.owner = this;
            child.prefix = "child ";
            parser.setDelegate(&child);
        }
    }
};

} // namespace

TEST(XmlParser, ReportsEventsInOrder)
{
    XmlParser parser(
        "<?xml version=\"1.0\"?><!-- c --><Root a=\"1\" b=\"x &amp; y\"><Item>text</Item><Empty/></Root>");
    Recorder recorder;
    parser.setDelegate(&recorder);
    EXPECT_TRUE(parser.parse());
    EXPECT_TRUE(parser.parserError().isNull());
    EXPECT_EQ(recorder.events, (QStringList{"begin", "<Root a=1 b=x & y>", "<Item>", "'text'", "</Item>",
                                            "<Empty>", "</Empty>", "</Root>", "end"}));
}

TEST(XmlParser, DelegateReplacedMidParseGetsTheFollowingEvents)
{
    XmlParser parser("<Doc><Annotation kind=\"arrow\"><Style w=\"2\"/><Points>1 2</Points></Annotation>"
                     "<After/></Doc>");
    Owner owner;
    parser.setDelegate(&owner);
    ASSERT_TRUE(parser.parse());
    EXPECT_EQ(owner.events, (QStringList{"begin", "<Doc>", "<Annotation kind=arrow>", "<After>", "</After>",
                                         "</Doc>", "end"}));
    EXPECT_EQ(owner.child.events,
              (QStringList{"child <Style w=2>", "child </Style>", "child <Points>", "child '1 2'",
                           "child </Points>", "child handback at </Annotation>"}));
}

TEST(XmlParser, AbortStopsAtOnce)
{
    struct Aborter : Recorder {
        void didStartElement(XmlParser &parser, const QString &name, const XmlAttributes &attributes) override
        {
            Recorder::didStartElement(parser, name, attributes);
            if (name == "Stop")
                parser.abortParsing();
        }
    } aborter;
    XmlParser parser("<A><Stop/><Never/></A>");
    parser.setDelegate(&aborter);
    EXPECT_FALSE(parser.parse());
    EXPECT_EQ(parser.parserError().code(), platform::kXmlParserAborted);
    EXPECT_EQ(aborter.events, (QStringList{"begin", "<A>", "<Stop>", "error 2"}));
}

TEST(XmlParser, MalformedAndTruncatedXmlGiveAnErrorWithThePlace)
{
    struct Case {
        const char *name;
        QByteArray text;
        qint64 line;
    };
    const Case cases[] = {
        {"crossed", "<A>\n<B>\n</A></B>", 3},
        {"truncated", "<A>\n<B>text", 2},
        {"cut in a tag", "<A>\n<B att=\"", 2},
        {"two roots", "<A/>\n<B/>", 2},
        {"empty", "", 1},
        {"undeclared entity", "<A>&nope;</A>", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        XmlParser parser(c.text);
        Recorder recorder;
        parser.setDelegate(&recorder);
        EXPECT_FALSE(parser.parse());
        const platform::Error &error = parser.parserError();
        EXPECT_EQ(error.code(), platform::kXmlParserMalformed);
        EXPECT_EQ(error.userInfo().value(platform::kLineNumberErrorKey).toLongLong(), c.line);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
        EXPECT_EQ(recorder.events.last(), "error 1");
    }
}

TEST(XmlParser, ParsesWithoutADelegateAndReportsMissingFiles)
{
    XmlParser parser("<A><B/></A>");
    EXPECT_TRUE(parser.parse());
    platform::Error error;
    EXPECT_EQ(XmlParser::parserWithContentsOfFile("/nonexistent/RavikDocument.xml", &error), nullptr);
    EXPECT_EQ(error.code(), platform::kXmlParserReadFailed);
}

// Keeps the markup of each element it is told to capture, from the tag positions the parser reports.
class TagRecorder : public XmlParserDelegate {
public:
    QStringList tags;
    void didStartElement(XmlParser &parser, const QString &, const XmlAttributes &) override
    {
        tags << parser.documentText().mid(parser.tokenStart(), parser.tokenEnd() - parser.tokenStart());
    }
    void didEndElement(XmlParser &parser, const QString &) override
    {
        tags << parser.documentText().mid(parser.tokenStart(), parser.tokenEnd() - parser.tokenStart());
    }
};

TEST(XmlParser, ReportsWhereEachTagStandsInTheDecodedText)
{
    const QString body = QStringLiteral("?><r>\u00e9<b y=\"2\" x='1'>\u00fc</b><c/></r>");
    const QString utf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16LE\"") + body;
    const QByteArray utf16Data(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2);
    for (const QByteArray &data : {(QStringLiteral("<?xml version=\"1.0\"") + body).toUtf8(), utf16Data}) {
        XmlParser parser(data);
        TagRecorder recorder;
        parser.setDelegate(&recorder);
        ASSERT_TRUE(parser.parse());
        EXPECT_EQ(recorder.tags, QStringList({"<r>", "<b y=\"2\" x='1'>", "</b>", "<c/>", "<c/>", "</r>"}));
    }
}

TEST(XmlParser, RefusesUnpairedSurrogatesAndUnknownEncodings)
{
    // U+DC9E alone in UTF-16LE: it decodes, but no XML or UTF-8 file can carry it.
    const QByteArray lone("<\0a\0 \0x\0=\0\"\0\x9e\xdc\"\0/\0>\0", 20);
    const QByteArray cases[] = {
        lone,
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-7\"?><a x=\"+3J4-\"/>"),
        QByteArray("<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>"),
        QByteArray("<a>\xff\xfe\xfd</a>"),
    };
    for (const QByteArray &data : cases) {
        SCOPED_TRACE(data.toStdString());
        XmlParser parser(data);
        Recorder recorder;
        parser.setDelegate(&recorder);
        EXPECT_FALSE(parser.parse());
        EXPECT_EQ(parser.parserError().code(), platform::kXmlParserMalformed);
        EXPECT_EQ(recorder.events, QStringList({"error 1"}));
    }
}

namespace {

// The text with its control characters shown, for a failure's message.
std::string printable(const QString &text)
{
    QString shown;
    for (const QChar c : text)
        shown += c.unicode() < 0x20 && c != u'\n'
                     ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'))
                     : QString(c);
    return shown.toStdString();
}

// What a strict reader makes of a text: the events the parser would deliver (text pieces joined, blanks
// outside the root left out, names and namespace declarations as written), or nothing when it refuses it.
std::optional<QStringList> eventsByQt(const QString &text)
{
    QXmlStreamReader reader(text);
    strictxml::configure(reader);
    QStringList events;
    QString pending;
    int depth = 0;
    auto flush = [&] {
        if (!pending.isEmpty())
            events << "'" + pending + "'";
        pending.clear();
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            flush();
            QStringList pairs;
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                pairs << attribute.qualifiedName().toString() + "=" + attribute.value().toString();
            for (const QXmlStreamNamespaceDeclaration &declaration : reader.namespaceDeclarations()) {
                const QString prefix = declaration.prefix().toString();
                pairs << (prefix.isEmpty() ? QStringLiteral("xmlns") : "xmlns:" + prefix) + "=" +
                             declaration.namespaceUri().toString();
            }
            if (!strictxml::namesAreValid(reader))
                return std::nullopt;
            pairs.sort();
            events << "<" + reader.qualifiedName().toString() +
                          (pairs.isEmpty() ? "" : " " + pairs.join(' ')) + ">";
            ++depth;
            break;
        }
        case QXmlStreamReader::EndElement:
            flush();
            events << "</" + reader.qualifiedName().toString() + ">";
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth > 0)
                pending += reader.text().toString();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return std::nullopt;
    return events;
}

// The same from our parser.
class JoiningRecorder : public XmlParserDelegate {
public:
    QStringList events;
    QString pending;
    int depth = 0;

    void flush()
    {
        if (!pending.isEmpty())
            events << "'" + pending + "'";
        pending.clear();
    }
    void didStartElement(XmlParser &, const QString &name, const XmlAttributes &attributes) override
    {
        flush();
        QStringList pairs;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            pairs << it.key() + "=" + it.value();
        pairs.sort();
        events << "<" + name + (pairs.isEmpty() ? "" : " " + pairs.join(' ')) + ">";
        ++depth;
    }
    void foundCharacters(XmlParser &, const QString &text) override
    {
        if (depth > 0)
            pending += text;
    }
    void didEndElement(XmlParser &, const QString &name) override
    {
        flush();
        events << "</" + name + ">";
        --depth;
    }
};

} // namespace

// Documents without a DTD are read by our own reader: it must accept exactly what Qt's reader accepts
// and give the same elements, attributes and text.
TEST(XmlParser, ReadsAndRefusesWhatQtsReaderDoes)
{
    const char *const documents[] = {
        // accepted
        "<a/>",
        "<?xml version=\"1.0\"?><a/>",
        "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n<a/>\n",
        "<?xml version=\"1.0\" standalone=\"no\" ?><a/>",
        "  \n<a/>  \n",
        "<!-- before --><?pi data?><a><!-- in --><?pi?></a><!-- after --><?pi x?>",
        "<a x=\"1\" y='2' z = \"3\"/>",
        "<a x=\"&lt;&gt;&amp;&quot;&apos;\" y=\"&#65;&#x42;&#x1F600;\"/>",
        "<a x=\"tab\there\" y=\"line\nbreak\" z=\"cr\r\nlf\" w=\"lone\rcr\" v=\"&#10;&#13;&#9;\"/>",
        "<a>text &amp; more &#x263A; &lt;tag&gt; ]] ] &gt;</a>",
        "<a>line\r\nend\rlone\n</a>",
        "<a><![CDATA[<b>&amp; ]] ]>]]>after<![CDATA[]]></a>",
        "<a><![CDATA[cr\r\nlf\rx]]></a>",
        "<a:b c:d=\"1\" xmlns:a=\"u\"><_x-y.z\u00b7/></a:b>",
        "<\u00e9l\u00e8ve \u00e9=\"\u00fc\">\u4e2d\u6587</\u00e9l\u00e8ve>",
        "<a\n\tx\n=\n'1'\n></a\n>",
        "<a>\xf0\x9f\x98\x80</a>",
        "<a b=\">\"/>",
        "<a>--</a>",
        "<a><!-- - --></a>",
        // refused
        "",
        "   ",
        "text",
        "<a>",
        "<a></b>",
        "<a><b></a></b>",
        "<a/><b/>",
        "<a/>text",
        "<a x=\"1\" x=\"2\"/>",
        "<a x=\"1\"y=\"2\"/>",
        "<a x=1/>",
        "<a x=\"<\"/>",
        "<a x=\"&nope;\"/>",
        "<a>&nope;</a>",
        "<a>&amp</a>",
        "<a>& b</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#x110000;</a>",
        "<a>&#12a;</a>",
        "<a>&#x;</a>",
        "<a>\x01</a>",
        "<a x=\"\x02\"/>",
        "<a>]]></a>",
        "<a><!-- a -- b --></a>",
        "<a><!-- a ---></a>",
        "<a><?xml version=\"1.0\"?></a>",
        " <?xml version=\"1.0\"?><a/>",
        "<?xml version=\"2.0\"?><a/>",
        "<?xml encoding=\"UTF-8\"?><a/>",
        "<?xml version=\"1.0\" standalone=\"maybe\"?><a/>",
        "<?xml version=\"1.0\"encoding=\"UTF-8\"?><a/>",
        "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><a/>",
        "<a><![CDATA[x</a>",
        "<![CDATA[x]]><a/>",
        "<1a/>",
        "<a 1x=\"1\"/>",
        "< a/>",
        "<a></ a>",
        "<a/ >",
        "<a x=\"1\"",
        "<a><!-- x",
        "<a><?pi",
        "<a><!x></a>",
        "<a>\xef\xbf\xbe</a>",
    };
    for (const char *document : documents) {
        const QString text = QString::fromUtf8(document);
        SCOPED_TRACE(printable(text));
        const std::optional<QStringList> expected = eventsByQt(text);
        XmlParser parser{QByteArray(document)};
        JoiningRecorder recorder;
        parser.setDelegate(&recorder);
        const bool parsed = parser.parse();
        recorder.flush();
        EXPECT_EQ(parsed, expected.has_value());
        if (parsed && expected) {
            EXPECT_EQ(recorder.events, *expected);
        }
    }
}

// A DTD may declare entities: such a document goes to Qt's reader, which expands them.
TEST(XmlParser, DocumentsWithADtdExpandTheirEntities)
{
    XmlParser parser(
        "<?xml version=\"1.0\"?>\n<!-- c --><!DOCTYPE a [<!ENTITY e \"expanded\">]><a x=\"&e;\">&e;</a>");
    JoiningRecorder recorder;
    parser.setDelegate(&recorder);
    ASSERT_TRUE(parser.parse());
    recorder.flush();
    EXPECT_EQ(recorder.events, (QStringList{"<a x=expanded>", "'expanded'", "</a>"}));
}

// Seeded random damage to the stored documents among the fixtures (a character of markup put in,
// taken out or replaced after the declaration): each damaged text is read or refused as Qt's reader
// reads or refuses it.
TEST(XmlParser, DamagedDocumentsAreReadOrRefusedAsQtsReaderDoes)
{
    const QString alphabet = QStringLiteral("<>/=\"'&;#x?!-[]: \r\n\taZ09.$^%\u00b7\u00e9\u0300\u0001");
    std::mt19937 random(1913);
    int refused = 0;
    int read = 0;
    QStringList originals{QStringLiteral(
        "<?xml version=\"1.0\"?>\r\n<!-- a comment -->\r\n<?target some data?>\n<r a=\"x &amp; &#x41;&#66;\" "
        "b='&quot;&apos;&lt;&gt;'>\r\n  <e/><![CDATA[<raw> & ]]]]><t>text &lt; "
        "more\r\nline</t><!----><?p?></r>\n")};
    for (const char *name :
         {"documents/HandWritten.ravik/RavikDocument.xml", "documents/HelperCapture.ravik/RavikDocument.xml",
          "annotations/shape-version-3.0.xml", "annotations/lines-and-arrows-version-1.0.xml"}) {
        QFile file(testsupport::fixturePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        originals << QString::fromUtf8(file.readAll());
    }
    for (const QString &original : std::as_const(originals)) {
        // The declaration stays whole: its encoding is checked before either reader runs.
        const qsizetype body = original.startsWith(u"<?xml") ? original.indexOf(u"?>") + 2 : 0;
        for (int round = 0; round < 400; ++round) {
            QString text = original;
            for (int change = 1 + int(random() % 3); change > 0; --change) {
                const qsizetype at = body + qsizetype(random() % (text.size() - body + 1));
                const QChar c = alphabet.at(qsizetype(random() % alphabet.size()));
                switch (random() % 3) {
                case 0:
                    text.insert(at, c);
                    break;
                case 1:
                    text.remove(at, 1);
                    break;
                default:
                    if (at < text.size())
                        text[at] = c;
                }
            }
            SCOPED_TRACE(printable(text));
            const std::optional<QStringList> expected = eventsByQt(text);
            XmlParser parser(text.toUtf8());
            JoiningRecorder recorder;
            parser.setDelegate(&recorder);
            const bool parsed = parser.parse();
            recorder.flush();
            ASSERT_EQ(parsed, expected.has_value());
            if (parsed) {
                ASSERT_EQ(recorder.events, *expected);
            }
            ++(parsed ? read : refused);
        }
    }
    // Both kinds of outcome were tried.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}
