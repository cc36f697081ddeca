#include "Global Declarations/QuartzUtilities.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A 3 x 2 tile: red at (0, 0), everything else blue, so that copies of it are easy to find.
QImage makeTile()
{
    QImage tile(3, 2, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::blue);
    tile.setPixelColor(0, 0, Qt::red);
    return tile;
}

class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mPath = mDir.filePath(QStringLiteral("tile.png"));
        ASSERT_TRUE(makeTile().save(mPath));
    }

    QTemporaryDir mDir;
    QString mPath;
};

TEST_F(ImageCacheTest, FileLoaderReadsTheFirstImage)
{
    const QImage image = CreateCGImageFromFile(mPath);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(CreateCGImageFromFile(mDir.filePath(QStringLiteral("missing.png"))).isNull());
}

TEST_F(ImageCacheTest, SameNameIsReadOnce)
{
    const QImage first = GetCGImageNamed(mPath);
    ASSERT_TRUE(QFile::remove(mPath));
    // The file is gone: only the cache can answer.
    const QImage second = GetCGImageNamed(mPath);
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(GetCGPatternNamed(mPath).textureImage().pixelColor(0, 0), QColor(Qt::red));
}

// Knob pictures, artwork and patterns share one rule: what cannot be had is a null image or an empty
// pattern, drawn as nothing, never a throw.
TEST_F(ImageCacheTest, MissingOrUnreadableFilesGiveNullImagesAndEmptyPatterns)
{
    const QString garbage = mDir.filePath(QStringLiteral("garbage.png"));
    QFile out(garbage);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("no image here");
    out.close();
    for (const QString &name : {garbage, mDir.filePath(QStringLiteral("missing.png")),
                                QStringLiteral("NoSuchResource"), QStringLiteral("NoSuchResource.png")}) {
        EXPECT_TRUE(GetCGImageNamed(name).isNull()) << name.toStdString();
        EXPECT_EQ(GetCGPatternNamed(name).style(), Qt::NoBrush) << name.toStdString();
    }
    EXPECT_EQ(CreateImagePattern(QImage()).style(), Qt::NoBrush);
}

// A resource name without an extension is the PNG of that name, as knob pictures are named.
TEST(ImageCacheResources, ANameWithoutExtensionIsAPng)
{
    const QImage knob = GetCGImageNamed(QStringLiteral("SelKnob"));
    EXPECT_FALSE(knob.isNull());
    EXPECT_EQ(knob.cacheKey(), GetCGImageNamed(QStringLiteral("SelKnob")).cacheKey());
}

TEST(ImagePattern, TilesEveryPixelWidthAndHeight)
{
    QImage canvas(20, 11, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.fillRect(canvas.rect(), CreatePatternColor(makeTile()));
    }
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const QColor expected = (x % 3 == 0 && y % 2 == 0) ? QColor(Qt::red) : QColor(Qt::blue);
            ASSERT_EQ(canvas.pixelColor(x, y), expected) << x << "," << y;
        }
    }
}

TEST(ImagePattern, HighResolutionFilesStillTileByPixels)
{
    QImage tile = makeTile();
    tile.setDevicePixelRatio(2.0);
    QImage canvas(6, 4, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&canvas);
        painter.fillRect(canvas.rect(), CreateImagePattern(tile));
    }
    EXPECT_EQ(canvas.pixelColor(3, 2), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(1, 0), QColor(Qt::blue));
}

TEST(ImageResources, ResourceNamesAndPathsAreSeparateEntries)
{
    const QImage byName = GetCGImageNamed(QStringLiteral("Checker.png"));
    ASSERT_EQ(byName.size(), QSize(8, 8));
    const QString path = qEnvironmentVariable("RAVIK_RESOURCES_DIR") + QStringLiteral("/Checker.png");
    const QImage byPath = GetCGImageNamed(path);
    EXPECT_EQ(byPath, byName);
    EXPECT_NE(byPath.cacheKey(), byName.cacheKey());
    EXPECT_EQ(GetCGImageNamed(QStringLiteral("Checker.png")).cacheKey(), byName.cacheKey());
}

TEST(ImageResources, CheckerPatternTilesEightPixels)
{
    QImage canvas(24, 16, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.fillRect(canvas.rect(), GetCGPatternNamed(QStringLiteral("Checker.png")));
    }
    const QColor grey(204, 204, 204), white(Qt::white);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x)
            ASSERT_EQ(canvas.pixelColor(x, y), ((x / 4 + y / 4) % 2 == 0) ? grey : white) << x << "," << y;
    }
}

} // namespace
