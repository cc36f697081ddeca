#include "Document/RKXmlWriter.h"
#include "Document/RKBezierPathConvertor.h"
#include "Platform/Foundation/XmlParser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

TEST(RKXmlWriterTest, BuildsElementsAndWritesThemUnchanged)
{
    QTemporaryDir dir;
    RKXmlWriter writer;
    QDomElement root = writer.createElement(QStringLiteral("RavikDocument"));
    writer.setStringAttribute(QStringLiteral("DocumentVersionKey"), QStringLiteral("3.0"), root);
    QDomElement first = writer.createElement(QStringLiteral("Annotation"));
    writer.setStringAttribute(QStringLiteral("Quote"), QStringLiteral("a \"b\" & <c>\n\td 'e'"), first);
    writer.setStringAttribute(QStringLiteral("Shape_Size"), QStringLiteral("{1, 2}"), first);
    writer.setStringAttribute(QStringLiteral("Shape_Size"), QStringLiteral("{3, 4}"), first);
    QDomElement second = writer.createElementWithValue(QStringLiteral("Grüße < & >"), QStringLiteral("Name"));
    writer.setParentElement(first, root);
    writer.setParentElement(second, root);

    const QString path = dir.filePath(QStringLiteral("RavikDocument.xml"));
    ASSERT_TRUE(writer.writeToFile(root, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    EXPECT_TRUE(data.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE(data.mid(data.indexOf('\n') + 1).contains('\n')) << "no whitespace after the declaration";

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
    EXPECT_EQ(elements[2].text, QStringLiteral("Grüße < & >"));
}

TEST(RKXmlWriterTest, SameDocumentGivesTheSameBytes)
{
    RKXmlWriter writer;
    QDomElement element = writer.createElement(QStringLiteral("E"));
    for (const char *name : {"zeta", "alpha", "mid", "kPoint1", "kElementType", "b"})
        writer.setStringAttribute(QString::fromLatin1(name), QStringLiteral("1"), element);
    const QByteArray data = RKXmlWriter::xmlData(element);
    EXPECT_TRUE(data.endsWith(R"(<E alpha="1" b="1" kElementType="1" kPoint1="1" mid="1" zeta="1"/>)"))
        << data.toStdString();
}

TEST(RKXmlWriterTest, AttributeDictionaryReplacesEarlierAttributes)
{
    RKXmlWriter writer;
    QDomElement element = writer.createElement(QStringLiteral("BezierPath"));
    writer.setStringAttribute(QStringLiteral("Old"), QStringLiteral("1"), element);
    writer.setAttributeDictionary({{QStringLiteral("kElementType"), QStringLiteral("2")},
                                   {QStringLiteral("kPoint1"), QStringLiteral("{0.10000000000000001, 2}")}},
                                  element);
    const QList<ReadElement> elements = readBack(RKXmlWriter::xmlData(element));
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
    QDomElement pathElement = writer.createElement(QStringLiteral("BezierPath"));
    writer.setStringAttribute(kElementCount, dictionary.value(kElementCount).toString(), pathElement);
    for (const QVariant &entry : dictionary.value(kPathElements).toList()) {
        QDomElement child = writer.createElement(kPathElements);
        writer.setAttributeDictionary(entry.toMap(), child);
        writer.setParentElement(child, pathElement);
    }
    const QList<ReadElement> elements = readBack(RKXmlWriter::xmlData(pathElement));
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

TEST(RKXmlWriterTest, ElementsOutliveTheirWriter)
{
    QDomElement root;
    {
        RKXmlWriter writer;
        root = writer.createElement(QStringLiteral("Root"));
        QDomElement child = writer.createElementWithValue(QStringLiteral("x"), QStringLiteral("Child"));
        writer.setParentElement(child, root);
    }
    const QList<ReadElement> elements = readBack(RKXmlWriter::xmlData(root));
    ASSERT_EQ(elements.size(), 2);
    EXPECT_EQ(elements[1].text, QStringLiteral("x"));
}

TEST(RKXmlWriterTest, UnwritablePathFailsWithoutTouchingTheTarget)
{
    QTemporaryDir dir;
    RKXmlWriter writer;
    QDomElement root = writer.createElement(QStringLiteral("Root"));
    EXPECT_FALSE(writer.writeToFile(root, dir.filePath(QStringLiteral("missing/folder/file.xml"))));
    EXPECT_FALSE(writer.writeToFile(QDomElement(), dir.filePath(QStringLiteral("file.xml"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("file.xml"))));

    // An existing file is replaced whole.
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
    }
    ASSERT_TRUE(writer.writeToFile(root, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(readBack(file.readAll()).size(), 1);
}

} // namespace
