// The thumbnail of a PNG made with libpng alone, against Qt's road (RKThumbnailRequest, which every other
// picture still takes) on the same files: the same size, and the same picture within what two smooth
// scalings may differ by.
#include "QuickLook/RKDocumentPreviewCommand.h"
#include "QuickLook/RKPngThumbnail.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>

namespace {

// Bands, text-sized marks and a soft gradient, so that scaling has detail to average.
QImage busy(QSize size, QImage::Format format, bool translucent)
{
    // Painted in one format whatever the case asks for, and converted at the end, so that pictures
    // differ just by what the conversion does.
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(translucent ? Qt::transparent : QColor(236, 236, 236));
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    // In a translucent picture the alpha runs from 40 to 220, so the scaling has to deal with
    // partly covered pixels.
    gradient.setColorAt(0, QColor(255, 0, 0, translucent ? 40 : 255));
    gradient.setColorAt(1, QColor(0, 0, 255, translucent ? 220 : 255));
    painter.fillRect(QRect(QPoint(0, 0), size), gradient);
    // Marks are 5 to 11 pixels wide and 13 apart, so gaps remain between them; the one at x 3, y 0
    // is 8 wide.
    for (int y = 0; y < size.height(); y += 9)
        for (int x = 3; x < size.width(); x += 13)
            painter.fillRect(QRect(x, y, 5 + (x + y) % 7, 3), QColor(30, 30, 30));
    // The painter must let go of the picture before it is converted.
    painter.end();
    return picture.convertToFormat(format);
}

// Both values are in steps of one 8-bit channel, 0 to 255.
struct Difference {
    double mean = 0;
    int largest = 0;
};

// Over premultiplied colour, so that the colour of a nearly transparent pixel does not count.
Difference difference(const QImage &a, const QImage &b)
{
    // The loops take their bounds from the first picture alone, so both must have the same size
    // and not be empty.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Difference result;
    qint64 total = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            // One pass for each of the four bytes of a pixel, alpha included.
            for (int shift = 0; shift < 32; shift += 8) {
                // Both bytes become signed before the subtraction; as unsigned values a negative
                // difference would wrap round.
                const int d = std::abs(int((p[column] >> shift) & 0xff) - int((q[column] >> shift) & 0xff));
                total += d;
                result.largest = std::max(result.largest, d);
            }
        }
    }
    // Averaged over channels, not pixels: a single pixel with differences 4, 0, 0 and 0 has a mean
    // of 1.
    result.mean = double(total) / (double(x.width()) * x.height() * 4);
    return result;
}

TEST(PngThumbnailTest, MatchesQtsRoadOnPicturesOfEveryKindAndSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *name;
        QImage picture;
        int size;
        QSize expected;
    };
    // The longer side becomes the size asked and the other follows in proportion, without its
    // fraction: 300 by 200 at 100 gives 66.67, so 66. For 2000 by 10 at 256 it is 1.28, so 1.
    const Case cases[] = {
        {"a screenshot's thumbnail made smaller",
         busy({640, 360}, QImage::Format_RGB32, false),
         256,
         {256, 144}},
        {"4:3 made much smaller", busy({640, 480}, QImage::Format_RGB32, false), 128, {128, 96}},
        {"translucent", busy({300, 200}, QImage::Format_ARGB32, true), 100, {100, 66}},
        {"grey", busy({200, 200}, QImage::Format_Grayscale8, false), 64, {64, 64}},
        {"made larger", busy({100, 50}, QImage::Format_RGB32, false), 1024, {1024, 512}},
        {"one pixel made larger", busy({1, 1}, QImage::Format_RGB32, false), 256, {256, 256}},
        {"a line, kept a pixel high", busy({2000, 10}, QImage::Format_RGB32, false), 256, {256, 1}},
        {"already the size asked", busy({256, 100}, QImage::Format_RGB32, false), 256, {256, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".png"));
        ASSERT_TRUE(c.picture.save(path, "PNG"));
        QImage ours;
        // An empty result, the sign of a refused file, fails to load and ends the test here.
        ASSERT_TRUE(ours.loadFromData(RKPngThumbnail::thumbnail(path, c.size), "PNG"));
        QImage qts;
        ASSERT_TRUE(qts.loadFromData(RKDocumentPreviewCommand::thumbnail(path, c.size), "PNG"));
        EXPECT_EQ(ours.size(), c.expected);
        // Fatal, because difference() reads both pictures with one set of bounds.
        ASSERT_EQ(ours.size(), qts.size());
        // An opaque source must not gain an alpha channel, nor a translucent one lose it.
        EXPECT_EQ(ours.hasAlphaChannel(), c.picture.hasAlphaChannel());
        const Difference d = difference(ours, qts);
        // The mean catches a picture that is off as a whole, the largest value a single spot that
        // is badly wrong; sharp edges are where two scalings differ most, so that bound is wide.
        EXPECT_LT(d.mean, 3.0) << "largest " << d.largest;
        EXPECT_LT(d.largest, 100) << "mean " << d.mean;
    }
}

// What is not a whole PNG of eight bits a channel: the thumbnail comes from the module's road.
TEST(PngThumbnailTest, WhatIsNoWholePngOfEightBitsIsLeftToQtsRoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A whole picture of a kind that is accepted, so the pieces cut from it below are refused for
    // being incomplete.
    const QByteArray png = testsupport::encodedImage(busy({64, 64}, QImage::Format_RGB32, false));
    struct Case {
        const char *name;
        QByteArray contents;
    };
    // The first four are no complete PNG. The last two are complete, but their pixels are stored
    // in a form this road does not take.
    const Case cases[] = {
        {"a JPEG", QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(100, 'x')},
        {"a PNG cut short", png.left(png.size() / 2)},
        {"only a PNG's signature", png.left(8)},
        {"empty", {}},
        {"a palette", testsupport::encodedImage(busy({240, 160}, QImage::Format_Indexed8, false))},
        {"16 bits a channel", testsupport::encodedImage(busy({320, 180}, QImage::Format_RGBA64, true))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(testsupport::writeFileContents(path, c.contents));
        // Refusal is an empty result, which tells the caller to take the other road.
        EXPECT_TRUE(RKPngThumbnail::thumbnail(path, 32).isEmpty());
    }
}

} // namespace
