#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Document/RKPackageFiles.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKCallout.h"
#include "Engine/DrawableObjects/RKCalloutFactory.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Engine/DrawableObjects/RKTextObject.h"
#include "ImageDocumentTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <array>

using namespace imagetest;
using platform::Color;

namespace {

// Stored documents are read by every earlier and later build of the program: what a build writes for
// the same content must not change, attribute for attribute and byte for byte. Each case makes a
// document holding annotations of every kind in styles far from the defaults, saves it and compares the
// XML with the stored one, then reads it and saves it again, which must give the stored bytes of a read
// document.

void styleTextAttributes(RKTextAttributes &attributes, const QString &font)
{
    attributes.setFontName(font);
    attributes.setFontSize(17.5);
    attributes.setFontWeight(3);
    attributes.setAlignment(2);
    attributes.setTextStyle(5);
    attributes.setTextType(1);
    attributes.setTextXRadius(3.5);
    attributes.setTextYRadius(2);
    attributes.setTextColor(Color::colorWithCalibratedRed(0.5, 0, 0.25, 0.75));
    attributes.setMUnderLineColor(Color::colorWithCalibratedRed(0, 0.5, 0, 1));
    attributes.setMStrikeColor(Color::colorWithCalibratedRed(0.75, 0, 0, 1));
    attributes.setMStrokeColor(Color::colorWithCalibratedRed(0, 0, 0.75, 1));
}

void shadowFarFromTheDefault(RKCommonStyles &object)
{
    object.setShadowColor(Color::colorWithCalibratedRed(0.2, 0.3, 0.4, 1));
    object.setShadowOpacity(0.5);
    object.setShadowBlurRadius(4.5);
    object.setHorizontalOffset(3);
    object.setVerticalOffset(-2);
}

Color rgba(const std::array<double, 4> &c)
{
    return Color::colorWithCalibratedRed(c[0], c[1], c[2], c[3]);
}

// A filled, stroked style with a shadow; the stroke colour is that of the fill's first colour turned.
QVariantMap commonStyle(int fillStyle, const std::array<double, 4> &solid, const std::array<double, 4> &first,
                        const std::array<double, 4> &second, double strokeWidth, int strokeStyle)
{
    return {{kFillStyleKey, fillStyle},
            {kStyleKey, 1},
            {kSolidColorKey, QVariant::fromValue(rgba(solid))},
            {kFirstColorKey, QVariant::fromValue(rgba(first))},
            {kSecondColorKey, QVariant::fromValue(rgba(second))},
            {kStrokeKey, 1},
            {kStrokeWidthKey, strokeWidth},
            {kStrokeStyleKey, strokeStyle},
            {kStrokeColorKey, QVariant::fromValue(rgba({first[2], first[0], first[1], 1}))},
            {kShadowKey, true}};
}

// Kinds whose text is only typed in the program, made as the tools make them.
void addTextKinds(RKImageDocument &document)
{
    auto box = std::make_shared<RKTextObject>(nullptr, nullptr);
    styleTextAttributes(*box->textAttributes(), QStringLiteral("DejaVu Serif"));
    box->setSize(QSizeF(-120, 60));
    box->moveToLocation(QPointF(40.5, 50.25));
    box->rotateByAngle(30);
    box->setLockState(true);
    box->setText(QStringLiteral("Boxed h\u00e9 text\nsecond line"));
    shadowFarFromTheDefault(*box);
    document.addObject(box);

    auto shape =
        std::dynamic_pointer_cast<RKShapeText>(RKShapeKinds::shapeOfType(kShapeEllipse, nullptr, nullptr));
    ASSERT_TRUE(shape);
    QVariantMap shapeStyle = commonStyle(1, {0.1, 0.2, 0.3, 0.4}, {1, 0.5, 0, 1}, {0, 0.25, 1, 0.75}, 3.5, 2);
    shapeStyle.insert(kShapeTypeKey, kShapeEllipse);
    shapeStyle.insert(kColorMixtureRatioKey, 37);
    shape->setProperties(shapeStyle);
    shadowFarFromTheDefault(*shape);
    shape->moveToLocation({120.25, 80.5});
    shape->setSize({-64.5, 40});
    shape->rotateByAngle(12.5);
    shape->setObjectAngle(45);
    shape->setToolId(QStringLiteral("1001"));
    shape->setText(QStringLiteral("Label \u2713"));
    styleTextAttributes(*shape->textAttributes(), QStringLiteral("DejaVu Sans"));
    document.addObject(shape);

    auto callout = RKCalloutFactory::sharedInstance().createCallout(3);
    ASSERT_TRUE(callout);
    QVariantMap calloutStyle =
        commonStyle(3, {1, 1, 0, 0.75}, {0.25, 0.5, 0.75, 1}, {0.75, 0.5, 0.25, 1}, 2.5, 1);
    calloutStyle.insert(kCalloutKey, 3);
    calloutStyle.insert(kColorMixtureRatioKey, 62.5);
    callout->setProperties(calloutStyle);
    shadowFarFromTheDefault(*callout);
    callout->moveToLocation({90, 60});
    callout->setSize({70, 45});
    callout->setToolId(QStringLiteral("1004"));
    callout->setText(QStringLiteral("Said \u00e0 loud"));
    styleTextAttributes(*callout->textAttributes(), QStringLiteral("DejaVu Sans Mono"));
    document.addObject(callout);

    auto picture = document.getImageObjectFromCIImage(filled(6, 4, Qt::blue), document.documentName());
    ASSERT_TRUE(picture);
    picture->moveToLocation({25.5, 30});
    picture->rotateByAngle(90);
    picture->setLockState(true);
    document.addObject(picture);
}

// The kinds read from a document written by hand, every attribute of each set.
QByteArray withHandWrittenKinds(QByteArray xml)
{
    const QByteArray annotations =
        readAll(testsupport::fixturePath(QStringLiteral("documents/every-kind-annotations.xml")));
    xml.replace("</AnnotationContainer>", annotations + "</AnnotationContainer>");
    return xml;
}

struct StoredCase {
    const char *name;
    // The stored XML under tests/fixtures/documents: as first saved, and as saved once read back.
    const char *saved;
    const char *resaved;
    bool handWrittenKinds;
    bool textKinds;
};

const StoredCase kStoredCases[] = {
    {"KindsReadFromAFile", "every-kind-saved.xml", "every-kind-resaved.xml", true, false},
    {"KindsMadeInTheProgram", "text-kinds-saved.xml", "text-kinds-resaved.xml", false, true},
};

class RKImageDocumentStoredBytes : public ::testing::TestWithParam<StoredCase> {};

TEST_P(RKImageDocumentStoredBytes, SavedXmlIsTheStoredXml)
{
    const StoredCase &c = GetParam();
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Kinds.ravik"));
    auto made = newDocument(package, filled(160, 120, Qt::white));
    if (c.textKinds)
        addTextKinds(*made);
    made->saveDocument();
    ASSERT_TRUE(made->documentSaveState());
    if (c.handWrittenKinds) {
        // Read as the library opens it, then saved as after an edit.
        ASSERT_TRUE(RKPackageFiles::writeFileAtomically(
            withHandWrittenKinds(readAll(package + kRavikXmlFile)), package + kRavikXmlFile));
        auto read = loaded(package);
        ASSERT_TRUE(read->isLoaded());
        read->setDocumentSaveState(false);
        read->saveDocument();
        ASSERT_TRUE(read->documentSaveState());
    }
    // Saved, then read and saved again until the bytes settle: today a text style or shadow the file
    // lacks is written once the object has been read, so the second save may differ from the first
    // and the third must equal the second.
    QByteArray saved = readAll(package + kRavikXmlFile);
    for (const char *storedName : {c.saved, c.resaved, c.resaved}) {
        SCOPED_TRACE(storedName);
        const QString storedPath =
            testsupport::fixturePath(QStringLiteral("documents/") + QLatin1String(storedName));
        const QByteArray stored = readAll(storedPath);
        if (saved != stored) {
            // Left beside the test for a look at the difference; the next rounds would read the stored
            // XML, so they tell nothing more.
            const QString written =
                QDir::current().filePath(QLatin1String(storedName) + QStringLiteral(".written"));
            testsupport::writeFileContents(written, saved);
            EXPECT_EQ(saved.toStdString(), stored.toStdString());
            FAIL() << "the saved XML differs from " << storedPath.toStdString() << "; it is in "
                   << written.toStdString();
        }

        ASSERT_TRUE(RKPackageFiles::writeFileAtomically(stored, package + kRavikXmlFile));
        auto again = loaded(package);
        ASSERT_TRUE(again->isLoaded());
        again->setDocumentSaveState(false);
        again->saveDocument();
        ASSERT_TRUE(again->documentSaveState());
        saved = readAll(package + kRavikXmlFile);
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, RKImageDocumentStoredBytes, ::testing::ValuesIn(kStoredCases),
                         [](const ::testing::TestParamInfo<StoredCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
