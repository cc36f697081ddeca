/*
 * Checks that pictures survive being encoded by ImageDestination and read back by ImageSource:
 * type, size, colours, orientation, resolution and transparency, together with the errors given
 * for bad input. Most tests start from one small marked picture whose coloured blocks reveal a
 * wrong rotation, mirroring or channel order, and compare block centres within a tolerance that
 * suits the encoding. Parameterised suites run the same checks over several types and
 * orientations, while other tests splice or cut the encoded bytes by hand to reach the header
 * parsers. Error objects are sometimes shared between steps, so they are reset where a stale error
 * could satisfy a later check.
 */
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageMetadata.h"
#include "Platform/Imaging/ImageSource.h"
#include "Platform/Imaging/ImageTypes.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Blocks of 16 pixels, so that lossy coding keeps each block's colour in its middle.
constexpr int kBlock = 16;

// 3 × 2 blocks: red top left, green top right, blue bottom left, the others grey.
QImage markedImage()
{
    QImage image(3 * kBlock, 2 * kBlock, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    painter.fillRect(0, 0, kBlock, kBlock, QColor(255, 0, 0));
    painter.fillRect(2 * kBlock, 0, kBlock, kBlock, QColor(0, 255, 0));
    painter.fillRect(0, kBlock, kBlock, kBlock, QColor(0, 0, 255));
    return image;
}

// Takes block coordinates, not pixels, and samples the block's centre: block (2, 1) is read at
// pixel (40, 24), eight pixels away from the edges where JPEG smears neighbouring colours.
QRgb blockColor(const QImage &image, int bx, int by)
{
    return image.pixel(bx * kBlock + kBlock / 2, by * kBlock + kBlock / 2);
}

// The tolerance is inclusive and applies to each channel separately, alpha too, so an opaque
// colour does not match a translucent one with the same red, green and blue.
bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// Uses EXPECT because a fatal gtest assertion cannot be used in a function that returns a value.
// The result can therefore be null, and callers must assert it before dereferencing.
std::shared_ptr<ImageSource> sourceOf(const QByteArray &data)
{
    Error error;
    auto source = ImageSource::imageSourceWithData(data, &error);
    EXPECT_TRUE(source) << error.localizedDescription().toStdString();
    return source;
}

} // namespace

struct RoundTripCase {
    QString type;
    int tolerance; // per channel: 0 for lossless types
};

class ImageRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ImageRoundTrip, TypeFromContentAndSameSizeAndColours)
{
    const RoundTripCase c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.dat")); // the extension says nothing
    Error error;
    ASSERT_TRUE(ImageDestination::writeImage(markedImage(), path, c.type, {}, &error))
        << error.localizedDescription().toStdString();

    auto source = ImageSource::imageSourceWithPath(path, &error);
    ASSERT_TRUE(source) << error.localizedDescription().toStdString();
    // The type has to come from the bytes, since the path ends in .dat for all the types.
    EXPECT_EQ(source->type(), c.type);
    EXPECT_EQ(source->pixelSize(), QSize(48, 32));
    EXPECT_EQ(source->properties().value(kImagePropertyPixelWidth).toInt(), 48);
    EXPECT_EQ(source->properties().value(kImagePropertyPixelHeight).toInt(), 32);
    EXPECT_EQ(source->orientation(), 1); // TIFF files always carry the tag, the others none

    const QImage image = source->image(ImageSource::Reading::Upright, &error);
    ASSERT_FALSE(image.isNull()) << error.localizedDescription().toStdString();
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(near(blockColor(image, 0, 0), qRgb(255, 0, 0), c.tolerance));
    EXPECT_TRUE(near(blockColor(image, 2, 0), qRgb(0, 255, 0), c.tolerance));
    EXPECT_TRUE(near(blockColor(image, 0, 1), qRgb(0, 0, 255), c.tolerance));
    // The grey block was never painted over, so it shows that the fill survived and that the
    // coloured blocks did not spread.
    EXPECT_TRUE(near(blockColor(image, 1, 1), qRgb(128, 128, 128), c.tolerance));
}

// GIF can demand an exact match because the picture has only four colours, which fit in its
// palette. JPEG is the one lossy type here and gets the wider tolerance.
INSTANTIATE_TEST_SUITE_P(Types, ImageRoundTrip,
                         ::testing::Values(RoundTripCase{kImageTypePNG, 0}, RoundTripCase{kImageTypeJPEG, 12},
                                           RoundTripCase{kImageTypeTIFF, 0}, RoundTripCase{kImageTypeGIF, 0},
                                           RoundTripCase{kImageTypeBMP, 0}));

TEST(ImageDestination, PdfIsOnePageOfThePictureSize)
{
    Error error;
    const QByteArray pdf = ImageDestination::encodedImage(markedImage(), kImageTypePDF, {}, &error);
    ASSERT_TRUE(pdf.startsWith("%PDF")) << error.localizedDescription().toStdString();
    const QRegularExpression mediaBox(QStringLiteral(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])"));
    // Latin-1 turns each byte into one character, so the binary streams in the PDF cannot upset
    // the conversion before the search.
    const auto matches = mediaBox.globalMatch(QString::fromLatin1(pdf));
    int pages = 0;
    // Counts the page boxes while checking them. Without the count afterwards, a PDF in which the
    // expression matched nothing would pass.
    for (auto it = matches; it.hasNext(); ++pages) {
        const auto match = it.next();
        EXPECT_DOUBLE_EQ(match.captured(1).toDouble(), 48.0);
        EXPECT_DOUBLE_EQ(match.captured(2).toDouble(), 32.0);
    }
    EXPECT_EQ(pages, 1);

    auto source = sourceOf(pdf);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->type(), kImageTypePDF);
    // Type and size are available without rendering, so creating the source succeeds although
    // reading its image fails below.
    EXPECT_EQ(source->pixelSize(), QSize(48, 32));
    // No PDF renderer here: the pixels cannot be had, and that is an error, not an empty success.
    EXPECT_TRUE(source->image(ImageSource::Reading::Upright, &error).isNull());
    EXPECT_EQ(error.code(), ImageErrorCannotDecode);
}

TEST(ImageSource, APdfWithAHugeMediaBoxIsRefused)
{
    QFile file(testsupport::fixturePath(QStringLiteral("hostile-inputs/ub-min-pdf-huge-mediabox.pdf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Error error;
    // The refusal must come when the source is created, before a caller could use the size to
    // allocate an image.
    EXPECT_FALSE(ImageSource::imageSourceWithData(file.readAll(), &error));
    EXPECT_FALSE(error.isNull());
}

// Positions are in blocks of the upright picture. Orientation 6 turns the stored 3 × 2 blocks a
// quarter clockwise into 2 × 3, so red moves from (0, 0) to (1, 0) and green from (2, 0) to (1,
// 2). Two marked corners are enough to tell all eight orientations apart.
struct OrientationCase {
    int orientation;
    QSize uprightBlocks;
    QPoint red;   // where the stored top-left block is seen
    QPoint green; // where the stored top-right block is seen
};

class ImageOrientationTag : public ::testing::TestWithParam<std::tuple<QString, OrientationCase>> {};

TEST_P(ImageOrientationTag, StoredAndAppliedOnUprightReading)
{
    const auto [type, c] = GetParam();
    Error error;
    ImageWriteOptions options;
    options.orientation = c.orientation;
    options.compressionQuality = 0.95;
    const QByteArray data = ImageDestination::encodedImage(markedImage(), type, options, &error);
    ASSERT_FALSE(data.isEmpty()) << error.localizedDescription().toStdString();

    auto source = sourceOf(data);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->orientation(), c.orientation);
    EXPECT_EQ(source->properties().value(kImagePropertyOrientation).toInt(), c.orientation);
    // The reported size stays that of the stored pixels, even for orientations 5 to 8, whose
    // upright image has its sides swapped.
    EXPECT_EQ(source->pixelSize(), QSize(48, 32));

    const QImage raw = source->image(ImageSource::Reading::AsStored);
    ASSERT_EQ(raw.size(), QSize(48, 32));
    // One tolerance serves the three types of this suite, so it has to be wide enough for JPEG.
    EXPECT_TRUE(near(blockColor(raw, 0, 0), qRgb(255, 0, 0), 12));

    const QImage upright = source->image(ImageSource::Reading::Upright);
    // Multiplying blocks by the block size gives pixels: {2, 3} becomes 32 × 48.
    ASSERT_EQ(upright.size(), c.uprightBlocks * kBlock);
    EXPECT_TRUE(near(blockColor(upright, c.red.x(), c.red.y()), qRgb(255, 0, 0), 12));
    EXPECT_TRUE(near(blockColor(upright, c.green.x(), c.green.y()), qRgb(0, 255, 0), 12));

    // Other readers understand the tag as well.
    if (type != kImageTypePNG) {
        // QBuffer takes a pointer to a non-const array, and data is const.
        QByteArray copy = data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // QImageReader ignores the orientation unless asked, and would then report 48 × 32 for all
        // eight values.
        reader.setAutoTransform(true);
        EXPECT_EQ(reader.read().size(), c.uprightBlocks * kBlock);
    }
}

// Combines three types with eight orientations, giving 24 runs.
INSTANTIATE_TEST_SUITE_P(Orientations, ImageOrientationTag,
                         ::testing::Combine(::testing::Values(kImageTypeJPEG, kImageTypeTIFF, kImageTypePNG),
                                            ::testing::Values(OrientationCase{1, {3, 2}, {0, 0}, {2, 0}},
                                                              OrientationCase{2, {3, 2}, {2, 0}, {0, 0}},
                                                              OrientationCase{3, {3, 2}, {2, 1}, {0, 1}},
                                                              OrientationCase{4, {3, 2}, {0, 1}, {2, 1}},
                                                              OrientationCase{5, {2, 3}, {0, 0}, {0, 2}},
                                                              OrientationCase{6, {2, 3}, {1, 0}, {1, 2}},
                                                              OrientationCase{7, {2, 3}, {1, 2}, {1, 0}},
                                                              OrientationCase{8, {2, 3}, {0, 2}, {0, 0}})));

// Encodes with Qt's own writer instead of ImageDestination, so that the input of the orientation
// writers does not depend on the code under test.
QByteArray encodedBy(const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    markedImage().save(&buffer, format);
    return data;
}

// A PNG whose orientation block follows its image data, where readers find it too.
QByteArray pngWithOrientationAfterItsPixels(int orientation)
{
    QByteArray png = encodedBy("png");
    // The plain file carries no orientation, so the tagged one is longer by exactly the inserted
    // chunk. That difference in size is the chunk's length, and this relies on pngWithOrientation
    // placing it directly after the header chunk.
    const QByteArray tagged = pngWithOrientation(png, orientation);
    const qsizetype chunkAt = 8 + 12 + 13; // after the 13 bytes of the header chunk
    const QByteArray chunk = tagged.mid(chunkAt, tagged.size() - png.size());
    // The end chunk has no data, so it is 12 bytes long: length, type and checksum.
    png.insert(png.size() - 12, chunk); // before the end chunk
    return png;
}

// The orientation written is the one read back, whatever the file held before; a file whose first header
// cannot be walked is left as it was.
TEST(ImageOrientationWriters, TheOrientationWrittenIsTheOneReadBack)
{
    struct Case {
        const char *name;
        QString type;
        QByteArray input;
        int expected; // 0: the input comes back unchanged
    };
    // Puts a segment with a length of zero right after the two-byte start marker. A JPEG segment
    // length counts its own two bytes, so zero gives a reader nothing to step over. The explicit 4
    // keeps the zero bytes in the array.
    QByteArray jfifWithoutLength =
        encodedBy("jpeg").left(2) + QByteArray("\xff\xe0\x00\x00", 4) + encodedBy("jpeg").mid(2);
    // The last case joins the 8-byte signature to everything from byte 33 on, which cuts out the
    // 25 bytes of the header chunk.
    const QList<Case> cases{
        {"plain JPEG", kImageTypeJPEG, encodedBy("jpeg"), 3},
        {"JPEG with an orientation", kImageTypeJPEG, jpegWithOrientation(encodedBy("jpeg"), 6), 3},
        {"JPEG whose first segment has no length", kImageTypeJPEG, jfifWithoutLength, 0},
        {"plain PNG", kImageTypePNG, encodedBy("png"), 3},
        {"PNG with an orientation", kImageTypePNG, pngWithOrientation(encodedBy("png"), 6), 3},
        {"PNG with an orientation after its pixels", kImageTypePNG, pngWithOrientationAfterItsPixels(6), 3},
        {"PNG without its header chunk", kImageTypePNG, encodedBy("png").left(8) + encodedBy("png").mid(33),
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The new value is 3 in each case while the tagged inputs hold 6, so an old tag that was
        // kept and read first would show up.
        const QByteArray out =
            c.type == kImageTypeJPEG ? jpegWithOrientation(c.input, 3) : pngWithOrientation(c.input, 3);
        if (c.expected == 0) {
            EXPECT_EQ(out, c.input);
            continue;
        }
        // The value is read back both by the header parser alone and through a full source;
        // decoding then shows that the splice left the pixel data readable.
        EXPECT_EQ(readImageHeaderInfo(out, c.type).orientation, c.expected);
        const auto source = ImageSource::imageSourceWithData(out, nullptr);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->orientation(), c.expected);
        EXPECT_EQ(source->image(ImageSource::Reading::AsStored).size(), QSize(48, 32));
    }
}

TEST(ImageSource, JpegFromAnotherWriterWithPatchedOrientationSix)
{
    // A JPEG written by Qt alone, then given an Exif block by hand, little-endian this time.
    QByteArray jpeg;
    {
        // The inner scope closes the buffer, which writes into jpeg, before bytes are inserted
        // into that array below.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(markedImage().save(&buffer, "jpeg", 95));
    }
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
    // The length field is 0x22, or 34: its own two bytes plus the 32 of the block. Changing the
    // size of exif means changing this too.
    QByteArray segment("\xff\xe1\0\x22", 4);
    // Offset 2 is just behind the start marker, ahead of the segments Qt wrote.
    jpeg.insert(2, segment + exif);

    auto source = sourceOf(jpeg);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->type(), kImageTypeJPEG);
    EXPECT_EQ(source->orientation(), 6);
    EXPECT_EQ(source->pixelSize(), QSize(48, 32));
    const QImage upright = source->image();
    ASSERT_EQ(upright.size(), QSize(32, 48));
    EXPECT_TRUE(near(blockColor(upright, 1, 0), qRgb(255, 0, 0), 12));
    // Blue is stored at the bottom left, and the clockwise quarter turn brings it to the top left.
    EXPECT_TRUE(near(blockColor(upright, 0, 0), qRgb(0, 0, 255), 12));
}

TEST(ImageSource, ResolutionFromTheHeaders)
{
    QImage image = markedImage();
    // Qt holds whole dots per metre: 144 / 0.0254 is about 5669.3 and becomes 5669, which reads
    // back as roughly 143.99 dpi. Hence the tolerance below.
    image.setDotsPerMeterX(qRound(144 / 0.0254));
    image.setDotsPerMeterY(qRound(144 / 0.0254));
    for (const QString &type : {kImageTypePNG, kImageTypeJPEG, kImageTypeTIFF, kImageTypeBMP}) {
        SCOPED_TRACE(type.toStdString());
        auto source = sourceOf(ImageDestination::encodedImage(image, type));
        ASSERT_TRUE(source);
        EXPECT_NEAR(source->properties().value(kImagePropertyDPIWidth).toDouble(), 144.0, 0.5);
        EXPECT_NEAR(source->properties().value(kImagePropertyDPIHeight).toDouble(), 144.0, 0.5);
    }
    auto gif = sourceOf(ImageDestination::encodedImage(image, kImageTypeGIF));
    ASSERT_TRUE(gif);
    // GIF has no field for dots per inch, so the 144 is lost and the default of 72 is expected.
    EXPECT_DOUBLE_EQ(gif->properties().value(kImagePropertyDPIWidth).toDouble(), 72.0);
}

TEST(ImageSource, UnreadableAndTruncatedContentGivesErrors)
{
    Error error;
    EXPECT_FALSE(ImageSource::imageSourceWithPath(QStringLiteral("/nonexistent/picture.png"), &error));
    EXPECT_EQ(error.code(), ImageErrorCannotOpen);
    {
        QTemporaryDir folder;
        // A separate error keeps the first failure in error, whose path is checked after this
        // block.
        Error folderError;
        EXPECT_FALSE(ImageSource::imageSourceWithPath(folder.path(), &folderError));
        EXPECT_TRUE(folderError);
    }
    EXPECT_EQ(error.userInfo().value(kFilePathErrorKey).toString(),
              QStringLiteral("/nonexistent/picture.png"));

    for (const QByteArray &junk : {QByteArray(), QByteArray("hello, not a picture"), QByteArray(64, '\0')}) {
        error = {};
        EXPECT_FALSE(ImageSource::imageSourceWithData(junk, &error));
        EXPECT_EQ(error.code(), ImageErrorUnknownType);
    }

    for (const QString &type :
         {kImageTypePNG, kImageTypeJPEG, kImageTypeTIFF, kImageTypeGIF, kImageTypeBMP}) {
        const QByteArray whole = ImageDestination::encodedImage(markedImage(), type);
        ASSERT_FALSE(whole.isEmpty());
        // Ten bytes cut into the headers, half the file cuts into the content, and four bytes less
        // removes only the tail, which in a PNG is the end chunk's checksum.
        for (const qsizetype length : {qsizetype(10), whole.size() / 2, whole.size() - 4}) {
            SCOPED_TRACE(type.toStdString() + " cut to " + std::to_string(length));
            error = {};
            auto source = ImageSource::imageSourceWithData(whole.left(length), &error);
            // Either outcome is accepted: the source is refused at once, or it is created from
            // intact headers and its image fails. In both cases an error must be set, and the
            // reset above keeps an earlier round from supplying it.
            if (source) {
                EXPECT_TRUE(source->image(ImageSource::Reading::Upright, &error).isNull());
            }
            EXPECT_TRUE(error);
        }
    }
}

TEST(ImageDestination, FormatsWithoutAlphaShowThePictureOnBlack)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // This fill stores the raw value without premultiplying again. Over black a premultiplied
    // colour is already the blended result, so (128, 64, 0) is expected, not the brighter orange
    // it stands for.
    image.fill(qRgba(128, 64, 0, 128)); // half-transparent orange, premultiplied
    for (const QString &type : {kImageTypeJPEG, kImageTypeBMP}) {
        SCOPED_TRACE(type.toStdString());
        auto source = sourceOf(ImageDestination::encodedImage(image, type));
        ASSERT_TRUE(source);
        EXPECT_TRUE(near(source->image().pixel(16, 16), qRgb(128, 64, 0), type == kImageTypeJPEG ? 6 : 0));
    }
}

TEST(ImageDestination, GifKeepsTransparencyAndReducesManyColours)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2)); // 4096 colours
    image.setPixel(5, 7, qRgba(0, 0, 0, 0));

    auto source = sourceOf(ImageDestination::encodedImage(image, kImageTypeGIF));
    ASSERT_TRUE(source);
    const QImage read = source->image();
    ASSERT_EQ(read.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(read.pixel(5, 7)), 0);
    int worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The transparent pixel is checked above; its colour carries no meaning and would
            // distort the worst difference.
            if (x == 5 && y == 7)
                continue;
            const QRgb a = read.pixel(x, y), b = image.pixel(x, y);
            // Lost opacity counts as a difference as well, so an opaque pixel that turned
            // transparent scores 255 and fails the limit.
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), 255 - qAlpha(a)});
        }
    // With 4096 colours and at most 256 palette entries an exact match is impossible, so the
    // largest error of a single channel is bounded instead.
    EXPECT_LE(worst, 24);
}

TEST(ImageDestination, FailedWritesLeaveTheDestinationAlone)
{
    QTemporaryDir dir;
    Error error;
    // The folder "missing" does not exist, so the file cannot be created there.
    EXPECT_FALSE(ImageDestination::writeImage(
        markedImage(), dir.filePath(QStringLiteral("missing/picture.png")), kImageTypePNG, {}, &error));
    EXPECT_EQ(error.code(), ImageErrorCannotWrite);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/picture.png"))));

    const QString path = dir.filePath(QStringLiteral("kept.png"));
    ASSERT_TRUE(ImageDestination::writeImage(markedImage(), path, kImageTypePNG));
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // Keeps the bytes of a good file, so that the two failing writes to the same path can be shown
    // to have left it untouched.
    const QByteArray kept = before.readAll();
    before.close();

    error = {};
    EXPECT_FALSE(
        ImageDestination::writeImage(markedImage(), path, QStringLiteral("public.webp"), {}, &error));
    EXPECT_EQ(error.code(), ImageErrorUnsupportedType);
    EXPECT_FALSE(ImageDestination::writeImage(QImage(), path, kImageTypePNG, {}, &error));
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), kept);
    // Also catches a partial or temporary file left beside the kept one, as far as the listing
    // shows it; hidden files are not listed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.png")});
}
