/*
 * Turns images into a map of plain values and back, checking that a round trip keeps format and
 * pixels and that a map with one inconsistent entry yields a null image.
 */
#include "Platform/Imaging/ImagePixels.h"

#include <QByteArray>
#include <gtest/gtest.h>

// A picture handed over as its pixels comes back the same, whatever its format and row padding.
TEST(ImagePixels, APictureComesBackAsItWent)
{
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                        QImage::Format_RGB888, QImage::Format_Grayscale8}) {
        // An odd width forces padding: 37 RGB888 pixels take 111 bytes in a row of 112, and 37
        // grey ones sit in a row of 40.
        QImage image(37, 5, format);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixelColor(x, y, QColor(x * 6, y * 50, 200));
        const QImage back = platform::imageFromPixelsValue(platform::pixelsValueOfImage(image));
        EXPECT_EQ(back.format(), format);
        EXPECT_EQ(back, image) << format;
    }
}

// Values that do not describe a whole picture give none, never a read past the rows.
TEST(ImagePixels, AnIncompleteValueGivesNoPicture)
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QVariantMap whole = platform::pixelsValueOfImage(image);
    struct Case {
        const char *name;
        QString key;
        QVariant value;
    };
    // Each case replaces one entry of a valid map. A row needs 8 × 4 = 32 bytes and the picture
    // 128, so 127 bytes are one short.
    const Case cases[] = {
        {"short rows", QStringLiteral("Rows"), QByteArray(8 * 4 * 4 - 1, '\0')},
        {"rows shorter than the pixels", QStringLiteral("BytesPerLine"), 8},
        {"no width", QStringLiteral("Width"), 0},
        {"negative height", QStringLiteral("Height"), -4},
        {"unknown format", QStringLiteral("Format"), 9999},
        {"invalid format", QStringLiteral("Format"), int(QImage::Format_Invalid)},
    };
    // The unchanged map must work, or the nulls below would prove nothing.
    EXPECT_FALSE(platform::imageFromPixelsValue(whole).isNull());
    for (const Case &c : cases) {
        QVariantMap broken = whole;
        broken.insert(c.key, c.value);
        EXPECT_TRUE(platform::imageFromPixelsValue(broken).isNull()) << c.name;
    }
    EXPECT_TRUE(platform::imageFromPixelsValue({}).isNull());
}
