#include "Document/RKXmlWriter.h"
#include "Document/RKBezierPathConvertor.h"
#include "Platform/Foundation/XmlParser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <functional>

namespace {

struct ReadElement {
    QString name;
    QVariantMap attributes;
    QString text;
    int depth = 0;
};

// Everything of the written file, as the document reader's event-driven parser hands it on.
class Collector : public platform::XmlParserDelegate {
public:
    void didStartElement(platform::XmlParser &, const QString &name,
                         const platform::XmlAttributes &attributes) override
    {
        ReadElement e;
        e.name = name;
        e.depth = int(mOpen.size());
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            e.attributes.insert(it.key(), it.value());
        mOpen.append(int(elements.size()));
        elements.append(e);
    }
    void foundCharacters(platform::XmlParser &, const QString &text) override
    {
        if (!mOpen.isEmpty())
            elements[mOpen.last()].text += text;
    }
    void didEndElement(platform::XmlParser &, const QString &) override { mOpen.removeLast(); }

    QList<ReadElement> elements;

private:
    QList<int> mOpen;
};

QList<ReadElement> readBack(const QByteArray &data)
{
    platform::XmlParser parser(data);
    Collector collector;
    parser.setDelegate(&collector);
    EXPECT_TRUE(parser.parse()) << parser.parserError().localizedDescription().toStdString();
    return collector.elements;
}

TEST(RKXmlWriterTest, WritesElementsInOrderAndReadsBackUnchanged)
{
    QTemporaryDir dir;
    RKXmlWriter writer;
    writer.startElement(QStringLiteral("RavikDocument"));
    writer.setStringAttribute(QStringLiteral("DocumentVersionKey"), QStringLiteral("3.0"));
    writer.startElement(QStringLiteral("Annotation"));
    writer.setStringAttribute(QStringLiteral("Quote"), QStringLiteral("a \"b\" & <c>\n\td 'e'"));
    writer.setStringAttribute(QStringLiteral("Shape_Size"), QStringLiteral("{1, 2}"));
    writer.setStringAttribute(QStringLiteral("Shape_Size"), QStringLiteral("{3, 4}"));
    writer.endElement();
    writer.writeElementWithValue(QStringLiteral("Grüße < & > 😀"), QStringLiteral("Name"));
    writer.endElement();

    const QString path = dir.filePath(QStringLiteral("RavikDocument.xml"));
    ASSERT_TRUE(writer.writeToFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    EXPECT_TRUE(data.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><RavikDocument "));
    EXPECT_FALSE(data.contains('\n')) << "no whitespace added; line breaks in values are escaped";

    const QList<ReadElement> elements = readBack(data);
    ASSERT_EQ(elements.size(), 3);
    EXPECT_EQ(elements[0].name, QStringLiteral("RavikDocument"));
    EXPECT_EQ(elements[0].attributes,
              (QVariantMap{{QStringLiteral("DocumentVersionKey"), QStringLiteral("3.0")}}));
    EXPECT_EQ(elements[1].name, QStringLiteral("Annotation"));
    EXPECT_EQ(elements[1].depth, 1);
    EXPECT_EQ(elements[1].attributes.value(QStringLiteral("Quote")).toString(),
              QStringLiteral("a \"b\" & <c>\n\td 'e'"));
    EXPECT_EQ(elements[1].attributes.value(QStringLiteral("Shape_Size")).toString(),
              QStringLiteral("{3, 4}"));
    EXPECT_EQ(elements[2].name, QStringLiteral("Name"));
    EXPECT_EQ(elements[2].depth, 1);
    EXPECT_EQ(elements[2].text, QStringLiteral("Grüße < & > 😀"));
}

TEST(RKXmlWriterTest, AttributesAreWrittenSortedByNameWhateverTheOrderOfTheCalls)
{
    RKXmlWriter writer;
    writer.startElement(QStringLiteral("E"));
    for (const char *name : {"zeta", "alpha", "mid", "kPoint1", "kElementType", "b"})
        writer.setStringAttribute(QString::fromLatin1(name), QStringLiteral("1"));
    writer.endElement();
    EXPECT_TRUE(
        writer.xmlData().endsWith(R"(<E alpha="1" b="1" kElementType="1" kPoint1="1" mid="1" zeta="1"/>)"))
        << writer.xmlData().toStdString();
}

TEST(RKXmlWriterTest, AttributeDictionaryReplacesEarlierAttributes)
{
    RKXmlWriter writer;
    writer.startElement(QStringLiteral("BezierPath"));
    writer.setStringAttribute(QStringLiteral("Old"), QStringLiteral("1"));
    writer.setAttributeDictionary({{QStringLiteral("kElementType"), QStringLiteral("2")},
                                   {QStringLiteral("kPoint1"), QStringLiteral("{0.10000000000000001, 2}")}});
    writer.endElement();
    const QList<ReadElement> elements = readBack(writer.xmlData());
    ASSERT_EQ(elements.size(), 1);
    EXPECT_EQ(elements[0].attributes,
              (QVariantMap{{QStringLiteral("kElementType"), QStringLiteral("2")},
                           {QStringLiteral("kPoint1"), QStringLiteral("{0.10000000000000001, 2}")}}));
}

TEST(RKXmlWriterTest, PathDictionaryRoundTripsThroughXml)
{
    platform::BezierPath path;
    path.moveToPoint({0.1, 0.2});
    path.curveToPoint({1.0 / 3.0, 5}, {1, 2}, {3, 4});
    path.closePath();
    const QVariantMap dictionary = RKBezierPathConvertor::getPathInDictionary(path);

    // One element with the count, one child per entry with exactly the entry's attributes.
    RKXmlWriter writer;
    writer.startElement(QStringLiteral("BezierPath"));
    writer.setStringAttribute(kElementCount, dictionary.value(kElementCount).toString());
    for (const QVariant &entry : dictionary.value(kPathElements).toList()) {
        writer.startElement(kPathElements);
        writer.setAttributeDictionary(entry.toMap());
        writer.endElement();
    }
    writer.endElement();
    const QList<ReadElement> elements = readBack(writer.xmlData());
    ASSERT_EQ(elements.size(), 4);
    QVariantMap readDictionary{{kElementCount, elements[0].attributes.value(kElementCount)}};
    QVariantList entries;
    for (int i = 1; i < elements.size(); ++i)
        entries.append(elements[i].attributes);
    readDictionary.insert(kPathElements, entries);
    EXPECT_EQ(readDictionary, dictionary);

    platform::BezierPath back;
    RKBezierPathConvertor::loadPathWithDictionary(back, readDictionary);
    EXPECT_EQ(back.elements(), path.elements());
}

// Stored documents keep the bytes they had when Qt's own stream writer wrote them from a tree, each
// element's attributes sorted by name: the same structure written through both gives the same bytes, and
// what one refuses the other refuses.
struct Step {
    enum Kind { Start, Attribute, End, TextElement, Markup } kind;
    QString name = {};
    QString value = {};
};

QByteArray writtenByQt(const QList<Step> &steps, bool *refused)
{
    QByteArray data;
    QXmlStreamWriter writer(&data);
    writer.writeStartDocument();
    QMap<QString, QString> attributes;
    for (const Step &step : steps) {
        if (step.kind == Step::Attribute) {
            attributes.insert(step.name, step.value);
            continue;
        }
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            writer.writeAttribute(it.key(), it.value());
        attributes.clear();
        switch (step.kind) {
        case Step::Start:
            writer.writeStartElement(step.name);
            break;
        case Step::Attribute:
            break;
        case Step::End:
            writer.writeEndElement();
            break;
        case Step::TextElement:
            writer.writeStartElement(step.name);
            writer.writeCharacters(step.value);
            writer.writeEndElement();
            break;
        case Step::Markup:
            writer.writeCharacters(QString());
            writer.device()->write(step.value.toUtf8());
            break;
        }
    }
    *refused = writer.hasError();
    return data;
}

QByteArray writtenByUs(const QList<Step> &steps)
{
    RKXmlWriter writer;
    for (const Step &step : steps) {
        switch (step.kind) {
        case Step::Start:
            writer.startElement(step.name);
            break;
        case Step::Attribute:
            writer.setStringAttribute(step.name, step.value);
            break;
        case Step::End:
            writer.endElement();
            break;
        case Step::TextElement:
            writer.writeElementWithValue(step.value, step.name);
            break;
        case Step::Markup:
            writer.appendPreservedMarkup(step.value);
            break;
        }
    }
    return writer.xmlData();
}

void expectSameBytesAsQt(const QList<Step> &steps)
{
    bool refused = false;
    const QByteArray qt = writtenByQt(steps, &refused);
    const QByteArray ours = writtenByUs(steps);
    if (refused)
        EXPECT_TRUE(ours.isEmpty()) << "written although Qt refuses it: " << ours.toStdString();
    else
        EXPECT_EQ(ours.toStdString(), qt.toStdString());
}

TEST(RKXmlWriterTest, EveryCharacterIsWrittenAsQtsStreamWriterWritesItOrRefused)
{
    QList<QString> texts;
    for (int unit = 0; unit <= 0xFFFF; ++unit)
        texts.append(QString(QChar(char16_t(unit))) + QStringLiteral("x"));
    texts.append(QStringLiteral("a😀b"));                  // a pair
    texts.append(QString(QChar(0xDE00)) + QChar(0xD83D)); // a pair the wrong way round
    texts.append(QStringLiteral("end") + QChar(0xD83D));  // a high surrogate at the end
    texts.append(QString());
    for (const QString &text : std::as_const(texts)) {
        SCOPED_TRACE(QString::number(text.isEmpty() ? -1 : text.at(0).unicode(), 16).toStdString());
        expectSameBytesAsQt({{Step::Start, QStringLiteral("E")},
                             {Step::Attribute, QStringLiteral("a"), text},
                             {Step::TextElement, QStringLiteral("T"), text},
                             {Step::End}});
    }
}

TEST(RKXmlWriterTest, StructuresAreWrittenAsQtsStreamWriterWritesThem)
{
    const QString markup = QStringLiteral("<Kept B=\"2\"  A=\"1\">caf\u00e9 &lt;x&gt;</Kept>");
    const QList<QList<Step>> cases = {
        // An empty root, and one with attributes.
        {{Step::Start, QStringLiteral("R")}, {Step::End}},
        {{Step::Start, QStringLiteral("R")},
         {Step::Attribute, QStringLiteral("b"), QStringLiteral("2")},
         {Step::Attribute, QStringLiteral("a"), QStringLiteral("1")},
         {Step::End}},
        // Nested empty and non-empty children, an empty text element.
        {{Step::Start, QStringLiteral("R")},
         {Step::Start, QStringLiteral("A")},
         {Step::Start, QStringLiteral("B")},
         {Step::Attribute, QStringLiteral("k"), QStringLiteral("v")},
         {Step::End},
         {Step::TextElement, QStringLiteral("T"), QString()},
         {Step::End},
         {Step::Start, QStringLiteral("C")},
         {Step::End},
         {Step::End}},
        // Kept markup as the first child, between children and as the last.
        {{Step::Start, QStringLiteral("R")},
         {Step::Attribute, QStringLiteral("v"), QStringLiteral("3.0")},
         {Step::Markup, QString(), markup},
         {Step::Start, QStringLiteral("A")},
         {Step::End},
         {Step::Markup, QString(), markup},
         {Step::Start, QStringLiteral("B")},
         {Step::Markup, QString(), markup},
         {Step::End},
         {Step::End}},
        // Names are written as they are.
        {{Step::Start, QStringLiteral("Grüße")},
         {Step::Attribute, QStringLiteral("ä"), QStringLiteral("ö")},
         {Step::End}},
        // A name XML cannot carry.
        {{Step::Start, QString(QChar(0xD800))}, {Step::End}},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        expectSameBytesAsQt(cases[i]);
    }
}

TEST(RKXmlWriterTest, AnIncompleteOrMisorderedDocumentIsNotWritten)
{
    const std::function<void(RKXmlWriter &)> cases[] = {
        // Nothing at all.
        [](RKXmlWriter &) {},
        // The root never ended.
        [](RKXmlWriter &w) {
            w.startElement(QStringLiteral("R"));
            w.startElement(QStringLiteral("A"));
            w.endElement();
        },
        // An attribute after its element's first child would be lost or land on the child.
        [](RKXmlWriter &w) {
            w.startElement(QStringLiteral("R"));
            w.startElement(QStringLiteral("A"));
            w.endElement();
            w.setStringAttribute(QStringLiteral("late"), QStringLiteral("1"));
            w.endElement();
        },
        [](RKXmlWriter &w) {
            w.startElement(QStringLiteral("R"));
            w.appendPreservedMarkup(QStringLiteral("<K/>"));
            w.setAttributeDictionary({{QStringLiteral("late"), QStringLiteral("1")}});
            w.endElement();
        },
        // A second root, or an end without a start.
        [](RKXmlWriter &w) {
            w.startElement(QStringLiteral("R"));
            w.endElement();
            w.startElement(QStringLiteral("S"));
            w.endElement();
        },
        [](RKXmlWriter &w) {
            w.startElement(QStringLiteral("R"));
            w.endElement();
            w.endElement();
        },
    };
    QTemporaryDir dir;
    int index = 0;
    for (const auto &write : cases) {
        SCOPED_TRACE(index);
        RKXmlWriter writer;
        write(writer);
        EXPECT_TRUE(writer.xmlData().isEmpty()) << writer.xmlData().toStdString();
        const QString path = dir.filePath(QStringLiteral("case%1.xml").arg(index++));
        EXPECT_FALSE(writer.writeToFile(path));
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST(RKXmlWriterTest, UnwritablePathFailsWithoutTouchingTheTarget)
{
    QTemporaryDir dir;
    RKXmlWriter writer;
    writer.startElement(QStringLiteral("Root"));
    writer.endElement();
    EXPECT_FALSE(writer.writeToFile(dir.filePath(QStringLiteral("missing/folder/file.xml"))));

    // An existing file is replaced whole.
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
    }
    ASSERT_TRUE(writer.writeToFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(readBack(file.readAll()).size(), 1);
}

} // namespace
