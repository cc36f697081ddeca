#include "Platform/Foundation/XmlParser.h"

#include <QStringList>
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
