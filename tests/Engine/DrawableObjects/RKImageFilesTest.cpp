#include "Engine/DrawableObjects/RKImageFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(RKImageFiles, StoredNamesStayInsideTheFolder)
{
    struct Case {
        QString stored;
        QString plain;
    };
    const Case cases[] = {
        {QStringLiteral("Ravik_Original_Image.png"), QStringLiteral("Ravik_Original_Image.png")},
        {QStringLiteral("../../x.png"), QStringLiteral("x.png")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("Original/../../../x.png"), QStringLiteral("x.png")},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("."), QString()},
        {QStringLiteral("folder/"), QString()},
        {QString(), QString()},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RKImageFiles::plainFileName(c.stored), c.plain) << c.stored.toStdString();
        const QString path = RKImageFiles::filePathInFolder(QStringLiteral("/doc.ravik/Original"), c.stored);
        EXPECT_EQ(path, c.plain.isEmpty() ? QString() : QStringLiteral("/doc.ravik/Original/") + c.plain);
    }
    EXPECT_TRUE(RKImageFiles::filePathInFolder(QString(), QStringLiteral("x.png")).isEmpty());
}

TEST(RKImageFiles, OrientationCorrectionMapsEveryTag)
{
    const double w = 300;
    const double h = 200;
    struct Case {
        int orientation;
        QPointF to; // where (10, 20) goes
    };
    const Case cases[] = {
        {0, {10, 20}},     {1, {10, 20}},         {2, {w - 10, 20}}, {3, {w - 10, h - 20}},
        {4, {10, h - 20}}, {5, {h - 20, w - 10}}, {6, {20, w - 10}}, {7, {20, 10}},
        {8, {h - 20, 10}}, {9, {10, 20}},         {-4, {10, 20}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RKImageFiles::orientationCorrection(c.orientation, w, h).map(QPointF(10, 20)), c.to)
            << c.orientation;

    // Orientation 6 stands a 300 × 200 picture upright as 200 × 300.
    EXPECT_EQ(RKImageFiles::orientationCorrection(6, w, h).mapRect(QRectF(0, 0, w, h)), QRectF(0, 0, h, w));
}

} // namespace
