#include "Document/ImageDocumentTestSupport.h"
#include "Document/RKPackageFiles.h"
#include "Effects/RKFilterGroup.h"
#include "Effects/RKSkewEffect.h"
#include "Engine/DrawableObjects/RKCropEffect.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKEffectsContainer.h"
#include "Engine/RKUndoManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace imagetest;

// An older file's effects: a known skew with its values, a filter group (which stores nothing it reads
// back) and a class this program has not, beside the annotations.
TEST(StoredEffects, KnownEffectsAreMadeWithTheirValuesAndAnUnknownOneIsSkippedWithNothingElseLost)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Older.ravik"));
    {
        auto document = newDocument(package, filled(64, 48, Qt::white));
        document->saveDocument();
    }
    QByteArray xml = readAll(package + kRavikXmlFile);
    const QByteArray effects =
        "<Effect ClassName=\"RKSkewEffect\" ToolId=\"2003\"><EffectsProperty "
        "HorizontalPerspectiveAngle=\"45.000000\" "
        "VerticalPerspectiveAngle=\"-10.000000\" HorizontalShearAngle=\"0.250000\"/></Effect>"
        "<Effect ClassName=\"RKFilterGroup\" ToolId=\"2001\"><EffectsProperty FilterCategory=\"4\"/></Effect>"
        "<Effect ClassName=\"RKVignetteEffect\" ToolId=\"9\"><Radius>4</Radius></Effect>"
        "<Effect ClassName=\"RKCropEffect\" ToolId=\"2005\"><EffectsProperty CropAreaId=\"2\">"
        "<BezierPath kElementCount=\"4\"><kPathElements kElementType=\"0\" kPoint1=\"{10, 5}\"/>"
        "<kPathElements kElementType=\"1\" kPoint1=\"{30, 5}\"/>"
        "<kPathElements kElementType=\"1\" kPoint1=\"{30, 25}\"/><kPathElements kElementType=\"3\"/>"
        "</BezierPath></EffectsProperty></Effect>";
    ASSERT_GT(xml.indexOf("</AnnotationContainer>"), 0);
    xml.replace("</AnnotationContainer>", "</AnnotationContainer>" + effects);
    ASSERT_TRUE(RKPackageFiles::writeFileAtomically(xml, package + kRavikXmlFile));

    auto document = loaded(package);
    ASSERT_TRUE(document->isLoaded());
    EXPECT_EQ(document->annotationContainer()->count(), 2); // the canvas and the picture
    ASSERT_EQ(document->effectContainer()->count(), 3);
    auto skew = std::dynamic_pointer_cast<RKSkewEffect>(document->effectContainer()->objectAtIndex(0));
    ASSERT_TRUE(skew);
    EXPECT_EQ(skew->toolId(), QStringLiteral("2003"));
    EXPECT_EQ(skew->perspection().horizontalPerspectiveAngle(), 45.0);
    EXPECT_EQ(skew->perspection().verticalPerspectiveAngle(), -10.0);
    EXPECT_FLOAT_EQ(float(skew->shear().horizontalShearAngle()), 0.25f);
    EXPECT_EQ(skew->shear().verticalShearAngle(), 0.0); // missing reads as 0
    // Read without side effects: no undo step on any manager.
    EXPECT_FALSE(document->effectsUndoManager()->canUndo());
    auto group = std::dynamic_pointer_cast<RKFilterGroup>(document->effectContainer()->objectAtIndex(1));
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->itemIds().isEmpty());
    // A crop keeps its area id and the path stored inside its property element.
    auto crop = std::dynamic_pointer_cast<RKCropEffect>(document->effectContainer()->objectAtIndex(2));
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->areaId(), RKCropEffect::kCutArea);
    EXPECT_EQ(crop->cropPath().bounds(), QRectF(10, 5, 20, 20));
    EXPECT_EQ(crop->cropPath().elementCount(), 4);

    // The unknown effect's markup stays for a program that knows it.
    document->setDocumentSaveState(false);
    document->saveDocument();
    EXPECT_EQ(readAll(package + kRavikXmlFile)
                  .count("<Effect ClassName=\"RKVignetteEffect\" ToolId=\"9\"><Radius>4</Radius></Effect>"),
              1);
}
