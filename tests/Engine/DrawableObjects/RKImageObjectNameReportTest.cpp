#include "Document/RKImageQuicklookDocument.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Platform/Foundation/XmlParser.h"

#include <gtest/gtest.h>

namespace {

// A reading document that keeps the picture names its image objects report.
class NameCollectingDocument : public RKImageQuicklookDocument {
public:
    void setImageName(const QString &name) override { names.append(name); }
    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &) override
    {
        if (name == kAnnotationElement && object) {
            object->setXMLVersionNumber(kDocumentVersion);
            object->startParsing(parser, this);
        }
    }

    std::shared_ptr<RKImageObject> object;
    QStringList names;
};

TEST(RKImageObjectReading, ReportsItsPictureNameToTheReadingDocument)
{
    struct Case {
        QString attributes;
        QStringList reported;
    };
    const Case cases[] = {
        {QStringLiteral("ImageFileName=\"Capture1.png\" ImageTypeKey=\"2\""),
         {QStringLiteral("Capture1.png")}},
        // Only a plain name inside the package is ever registered.
        {QStringLiteral("ImageFileName=\"../../Capture2.png\""), {QStringLiteral("Capture2.png")}},
        // Older documents named the picture by its full path: nothing to report.
        {QStringLiteral("ImageFilePath=\"/tmp/old/Capture3.png\""), {}},
    };
    for (const Case &c : cases) {
        auto document = std::make_shared<NameCollectingDocument>();
        document->object = std::make_shared<RKImageObject>();
        const QByteArray xml = QStringLiteral("<RavikDocument><Annotation><AnnotationProperty %1 "
                                              "Shape_Size=\"{10, 10}\"/></Annotation></RavikDocument>")
                                   .arg(c.attributes)
                                   .toUtf8();
        platform::XmlParser parser(xml);
        parser.setDelegate(document.get());
        ASSERT_TRUE(parser.parse()) << c.attributes.toStdString();
        EXPECT_EQ(document->names, c.reported) << c.attributes.toStdString();
        EXPECT_EQ(document->object->size(), QSizeF(10, 10));
    }

    // A parent that is no document is told nothing, and reading goes on.
    struct Plain : platform::XmlParserDelegate {
        std::shared_ptr<RKImageObject> object = std::make_shared<RKImageObject>();
        void didStartElement(platform::XmlParser &parser, const QString &name,
                             const platform::XmlAttributes &) override
        {
            if (name == kAnnotationElement)
                object->startParsing(parser, this);
        }
    } plain;
    platform::XmlParser parser(
        QByteArrayLiteral("<R><Annotation><AnnotationProperty ImageFileName=\"a.png\"/></Annotation></R>"));
    parser.setDelegate(&plain);
    ASSERT_TRUE(parser.parse());
    EXPECT_EQ(plain.object->imageName(), QStringLiteral("a.png"));
}

} // namespace
