#include "Platform/Imaging/PngEncoder.h"
#include "Platform/Imaging/ImageDestination.h"
#include "Platform/Imaging/ImageMetadata.h"
#include "Platform/Imaging/ImageSource.h"
#include "Platform/Imaging/ImageTypes.h"
#include "Platform/Imaging/PngBlocks.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <vector>

using platform::PngBlocks;
using platform::PngEncoder;

namespace {

QImage noise(int width, int height, bool transparent)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int a = transparent ? int(state >> 24) : 255;
            line[x] =
                qPremultiply(qRgba(int(state >> 8) & 0xff, int(state >> 16) & 0xff, int(state) & 0xff, a));
        }
    }
    return image;
}

QImage decoded(const QByteArray &png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

// The chunks of a PNG file, by type, checking each one's CRC.
QList<QByteArray> chunkTypes(const QByteArray &png, bool *crcsGood)
{
    QList<QByteArray> types;
    *crcsGood = true;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        const quint32 crc = qFromBigEndian<quint32>(png.constData() + at + 8 + length);
        if (crc != crc32(0, reinterpret_cast<const Bytef *>(png.constData() + at + 4), uInt(length + 4)))
            *crcsGood = false;
        types.append(type);
        at += 12 + qsizetype(length);
    }
    return types;
}

// A PNG file as its chunks (type and data), and back.
QList<std::pair<QByteArray, QByteArray>> chunksOf(const QByteArray &png)
{
    QList<std::pair<QByteArray, QByteArray>> chunks;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        chunks.append({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + qsizetype(length);
    }
    return chunks;
}

QByteArray fileOf(const QList<std::pair<QByteArray, QByteArray>> &chunks)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    for (const auto &[type, data] : chunks) {
        char word[4];
        qToBigEndian<quint32>(quint32(data.size()), word);
        png.append(word, 4);
        const QByteArray body = type + data;
        png.append(body);
        qToBigEndian<quint32>(
            quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))), word);
        png.append(word, 4);
    }
    return png;
}

// A reader of our own, beside libpng: the IDAT chunks joined must be exactly one zlib stream (its
// header, the deflated data and one Adler-32 over all the filtered rows, nothing after it) that inflates
// to exactly the rows the header announces; every filter type is undone. Null on any fault.
QImage decodedByZlib(const QByteArray &png)
{
    if (!png.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return {};
    quint32 width = 0, height = 0;
    int colourType = -1;
    QByteArray stream;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        const QByteArray data = png.mid(at + 8, length);
        if (type == "IHDR" && data.size() == 13) {
            width = qFromBigEndian<quint32>(data.constData());
            height = qFromBigEndian<quint32>(data.constData() + 4);
            if (data.at(8) != 8 || data.at(10) != 0 || data.at(11) != 0 || data.at(12) != 0)
                return {};
            colourType = data.at(9);
        } else if (type == "IDAT") {
            stream.append(data);
        }
        at += 12 + qsizetype(length);
    }
    if (width == 0 || height == 0 || (colourType != 2 && colourType != 6))
        return {};
    const size_t bytesPerPixel = colourType == 6 ? 4 : 3;
    const size_t rowBytes = width * bytesPerPixel;
    std::vector<uint8_t> rows((rowBytes + 1) * height + 1); // one byte more, to see a stream too long
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef *>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = rows.data();
    z.avail_out = uInt(rows.size());
    const int result = inflate(&z, Z_FINISH);
    const bool whole = result == Z_STREAM_END && z.avail_in == 0 && z.total_out == rows.size() - 1;
    inflateEnd(&z);
    if (!whole)
        return {};

    QImage image(int(width), int(height), QImage::Format_ARGB32);
    std::vector<uint8_t> previous(rowBytes, 0), current(rowBytes);
    for (quint32 y = 0; y < height; ++y) {
        const uint8_t *in = rows.data() + y * (rowBytes + 1);
        const int filter = in[0];
        for (size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bytesPerPixel ? current[i - bytesPerPixel] : 0;
            const int b = previous[i];
            const int c = i >= bytesPerPixel ? previous[i - bytesPerPixel] : 0;
            int predictor = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                predictor = a;
                break;
            case 2:
                predictor = b;
                break;
            case 3:
                predictor = (a + b) / 2;
                break;
            case 4: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default:
                return {};
            }
            current[i] = uint8_t(in[1 + i] + predictor);
        }
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x) {
            const uint8_t *pixel = current.data() + x * bytesPerPixel;
            line[x] = qRgba(pixel[0], pixel[1], pixel[2], bytesPerPixel == 4 ? pixel[3] : 255);
        }
        std::swap(previous, current);
    }
    return image;
}

} // namespace

// Pictures of many blocks (the stream is joined from blocks deflated apart) and of one, opaque and
// translucent, odd sizes: Qt's reader (libpng), a reader of our own on plain zlib and the program's own
// block reader give back exactly the pixels, and the file handed out in pieces is the same file.
TEST(PngEncoderTest, PicturesComeBackExactlyThroughLibpngAndThroughZlibAlone)
{
    struct Case {
        QSize size;
        bool transparent;
        int threads;
        // One translucent pixel in an otherwise opaque picture: its last row, where the other blocks
        // have long been filtered without alpha.
        bool lastPixelTranslucent = false;
    };
    const Case cases[] = {
        {{1, 1}, false, 4},
        {{3, 2}, true, 4},
        {{1001, 777}, false, 8},
        {{640, 1200}, true, 3},
        {{2000, 1500}, false, 1},
        {{1500, 1100}, true, 8, true},
        // Around the size of a block (256 KB of rows, counted as 4 bytes a pixel): just under one,
        // just under two, exactly two, two of unequal rows.
        {{255, 256}, false, 4},
        {{255, 513}, true, 4},
        {{255, 514}, false, 4},
        {{255, 515}, true, 4},
        // Very wide: 13 rows in four blocks, the last of them one row; one row larger than a block.
        {{20200, 13}, false, 2},
        {{20200, 13}, true, 2},
        {{70000, 1}, true, 8},
        {{3000, 1}, false, 8},
        // Very tall and one pixel wide: many rows a block, more blocks than threads.
        {{1, 300000}, false, 2},
    };
    for (const Case &c : cases) {
        QImage image = noise(c.size.width(), c.size.height(), c.transparent && !c.lastPixelTranslucent);
        if (c.lastPixelTranslucent)
            image.setPixel(c.size.width() - 1, c.size.height() - 1, qPremultiply(qRgba(200, 100, 50, 128)));
        const QByteArray png = PngEncoder(PngEncoder::kDefaultLevel, c.threads).encode(image);
        ASSERT_FALSE(png.isEmpty());
        bool crcsGood = false;
        const QList<QByteArray> types = chunkTypes(png, &crcsGood);
        EXPECT_TRUE(crcsGood);
        ASSERT_FALSE(types.isEmpty());
        EXPECT_EQ(types.first(), "IHDR");
        EXPECT_EQ(types.last(), "IEND");
        EXPECT_EQ(uint8_t(png.at(8 + 8 + 9)), c.transparent ? 6 : 2) << "colour type";

        const QImage back = decoded(png);
        ASSERT_EQ(back.size(), image.size());
        EXPECT_EQ(back.hasAlphaChannel(), c.transparent);
        const QImage expected = image.convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), expected)
            << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(decodedByZlib(png), expected) << c.size.width() << "x" << c.size.height();
        // The program's own reader, its blocks inflated side by side: what Qt's reader gives, format too.
        for (const int threads : {1, 3, 16}) {
            const QImage ours = PngBlocks::decode(png, threads);
            EXPECT_EQ(ours.format(), back.format()) << c.size.width() << "x" << c.size.height();
            EXPECT_EQ(ours, back) << c.size.width() << "x" << c.size.height() << " on " << threads;
        }

        QByteArray streamed;
        EXPECT_TRUE(PngEncoder(PngEncoder::kDefaultLevel, c.threads)
                        .encode(image, [&](const char *data, qsizetype size) {
                            streamed.append(data, size);
                            return true;
                        }));
        EXPECT_EQ(streamed, png) << c.size.width() << "x" << c.size.height();
    }
}

// The file handed out piece by piece is the same file as the one made whole; a sink
// that refuses stops the encoding with false.
TEST(PngEncoderTest, TheFileGoesToTheSinkInPiecesAndARefusalStopsIt)
{
    const QImage image = noise(1800, 1400, false);
    const PngEncoder encoder(PngEncoder::kDefaultLevel, 6);
    QByteArray streamed;
    int pieces = 0;
    ASSERT_TRUE(encoder.encode(image, [&](const char *data, qsizetype size) {
        streamed.append(data, size);
        ++pieces;
        return true;
    }));
    EXPECT_EQ(streamed, encoder.encode(image));
    EXPECT_GT(pieces, 3);

    for (const qsizetype limit : {qsizetype(0), qsizetype(100), streamed.size() / 2, streamed.size() - 1}) {
        qsizetype taken = 0;
        EXPECT_FALSE(encoder.encode(image, [&](const char *, qsizetype size) {
            if (taken + size > limit)
                return false;
            taken += size;
            return true;
        })) << limit;
    }
    EXPECT_FALSE(encoder.encode(QImage(), [](const char *, qsizetype) { return true; }));
}

TEST(PngEncoderTest, ResolutionAndTextKeysAreKept)
{
    QImage image = noise(20, 10, false);
    image.setDotsPerMeterX(5669);
    image.setDotsPerMeterY(2835);
    image.setText(QStringLiteral("Software"), QStringLiteral("Ravik"));
    const QImage back = decoded(PngEncoder().encode(image));
    EXPECT_EQ(back.dotsPerMeterX(), 5669);
    EXPECT_EQ(back.dotsPerMeterY(), 2835);
    EXPECT_EQ(back.text(QStringLiteral("Software")), QStringLiteral("Ravik"));
}

TEST(PngEncoderTest, TheImageWriterUsesItAndANullPictureIsRefused)
{
    EXPECT_TRUE(PngEncoder().encode(QImage()).isEmpty());
    const QImage image = noise(300, 200, true);
    platform::Error error;
    const QByteArray png =
        platform::ImageDestination::encodedImage(image, platform::kImageTypePNG, {}, &error);
    ASSERT_FALSE(png.isEmpty());
    EXPECT_EQ(png, PngEncoder().encode(image));
    EXPECT_EQ(decoded(png).convertToFormat(QImage::Format_ARGB32),
              image.convertToFormat(QImage::Format_ARGB32));
}

// A screen-like picture: rows repeat every few lines, so each block's deflated bytes lean on the rows of the
// block before it.
QImage screenLike(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 37 + (y % 5) * 11) & 0xff, (x / 3) & 0xff, ((x ^ (y % 5)) * 13) & 0xff);
    }
    return image;
}

QByteArray encodedFrom(const PngEncoder &encoder, const QImage &image, const PngEncoder::Draft *earlier)
{
    QByteArray png;
    const bool ok = encoder.encode(
        image,
        [&](const char *data, qsizetype size) {
            png.append(data, size);
            return true;
        },
        earlier);
    return ok ? png : QByteArray();
}

// A picture encoded from the draft of an earlier one gives exactly the bytes of a fresh encoding, taking
// only the blocks whose rows did not change.
TEST(PngEncoderTest, AnEncodingFromAnEarlierDraftIsAFreshEncodingTakingOnlyWhatDidNotChange)
{
    // 800 x 800 on four threads: eight blocks of 100 rows.
    const PngEncoder encoder(PngEncoder::kDefaultLevel, 4);
    const QImage earlierPicture = screenLike(QSize(800, 800));
    const auto earlier = encoder.draft(earlierPicture);
    ASSERT_TRUE(earlier);
    ASSERT_EQ(PngEncoder::blockCount(*earlier), 8);
    EXPECT_EQ(PngEncoder::blocksTaken(*earlier), 0);

    struct Case {
        const char *name;
        std::function<QImage()> picture;
        int taken;
    };
    const auto changed = [&](QPoint at, QRgb colour) {
        return [&earlierPicture, at, colour] {
            QImage picture = earlierPicture.copy();
            picture.setPixel(at, colour);
            return picture;
        };
    };
    const Case cases[] = {
        {"the same rows", [&] { return earlierPicture.copy(); }, 8},
        {"the first pixel", changed({0, 0}, qRgb(1, 2, 3)), 7},
        {"a pixel in the middle of the fourth block", changed({400, 350}, qRgb(1, 2, 3)), 7},
        // Each block is deflated on its own: a change at a block's end leaves the next one's bytes alone.
        {"the last row of the second block", changed({799, 199}, qRgb(250, 0, 0)), 7},
        {"the first row of the third block", changed({0, 200}, qRgb(250, 0, 0)), 7},
        {"a row near the end of the second block", changed({0, 186}, qRgb(250, 0, 0)), 7},
        {"the picture's last pixel", changed({799, 799}, qRgb(0, 0, 0)), 7},
        {"a translucent pixel: written with alpha", changed({5, 5}, qRgba(0, 0, 0, 0)), 0},
        {"another size", [] { return screenLike(QSize(800, 801)); }, 0},
        {"another format with the same pixels",
         [&] { return earlierPicture.convertToFormat(QImage::Format_RGB32); }, 8},
    };
    for (const Case &c : cases) {
        const QImage picture = c.picture();
        EXPECT_EQ(encodedFrom(encoder, picture, earlier.get()), encoder.encode(picture)) << c.name;
        const auto next = encoder.draft(picture, earlier.get());
        ASSERT_TRUE(next) << c.name;
        EXPECT_EQ(PngEncoder::blocksTaken(*next), c.taken) << c.name;
        // A draft made from a draft serves in turn.
        QImage later = picture.copy();
        later.setPixel(10, 420, qRgb(9, 9, 9));
        EXPECT_EQ(encodedFrom(encoder, later, next.get()), encoder.encode(later)) << c.name;
    }
    // Nothing is taken from a translucent picture's draft, or on another number of threads' blocks.
    const QImage translucent = noise(800, 800, true);
    const auto translucentDraft = encoder.draft(translucent);
    ASSERT_TRUE(translucentDraft);
    EXPECT_EQ(PngEncoder::blocksTaken(*encoder.draft(translucent, translucentDraft.get())), 0);
    EXPECT_EQ(encodedFrom(encoder, translucent, translucentDraft.get()), encoder.encode(translucent));
    const PngEncoder two(PngEncoder::kDefaultLevel, 2);
    EXPECT_EQ(PngEncoder::blocksTaken(*two.draft(earlierPicture, earlier.get())), 0);
    EXPECT_EQ(encodedFrom(two, earlierPicture, earlier.get()), two.encode(earlierPicture));
    EXPECT_FALSE(encoder.draft(QImage()));
}

// The block reader takes only a file as the program wrote it; Qt's reader, behind it, reads whatever else
// is a PNG, and a damaged file is refused by both.
TEST(PngEncoderTest, TheBlockReaderRefusesEveryFileNotAsTheProgramWroteIt)
{
    const QImage picture = noise(600, 400, false);
    const QByteArray written = PngEncoder(PngEncoder::kDefaultLevel, 4).encode(picture);
    const auto chunks = chunksOf(written);
    ASSERT_GE(
        std::count_if(chunks.begin(), chunks.end(), [](const auto &chunk) { return chunk.first == "IDAT"; }),
        3)
        << "blocks of their own and the checksum";
    const auto changed = [&](const std::function<void(QList<std::pair<QByteArray, QByteArray>> &)> &change) {
        auto copy = chunks;
        change(copy);
        return fileOf(copy);
    };
    const auto indexOf = [&](const char *type) {
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            if (chunks.at(i).first == type)
                return i;
        }
        return qsizetype(-1);
    };
    QByteArray qtWritten;
    {
        QBuffer buffer(&qtWritten);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    QByteArray unmended = written;
    unmended[qsizetype(written.indexOf("IDAT") + 40)] = char(written.at(written.indexOf("IDAT") + 40) ^ 0x55);
    struct Case {
        const char *name;
        QByteArray png;
        bool readByQt;
    };
    const Case cases[] = {
        {"written by Qt", qtWritten, true},
        {"without its index", changed([&](auto &c) { c.removeAt(indexOf("rkIX")); }), true},
        {"with a time chunk", changed([&](auto &c) {
             c.insert(1, {"tIME", QByteArray("\x07\xea\x0c\x1c\x11\x00\x00", 7)});
         }),
         true},
        {"an index of other blocks",
         changed([&](auto &c) { c[indexOf("rkIX")].second[8] = char(c[indexOf("rkIX")].second.at(8) + 1); }),
         true},
        {"an index of another kind", changed([&](auto &c) { c[indexOf("rkIX")].second[0] = 2; }), true},
        {"a byte of the data changed, its checksum not", unmended, false},
        {"a byte of the data changed and its checksum with it", changed([&](auto &c) {
             c[indexOf("IDAT") + 1].second[20] = char(c[indexOf("IDAT") + 1].second.at(20) ^ 0x55);
         }),
         false},
        {"cut short", written.left(written.size() - 30), false},
    };
    // The orientation the program writes into a file of its own leaves it the block reader's.
    const QByteArray oriented = platform::pngWithOrientation(written, 6);
    ASSERT_NE(oriented, written);
    EXPECT_EQ(PngBlocks::decode(oriented), decoded(written));
    ASSERT_FALSE(PngBlocks::decode(written).isNull());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(PngBlocks::decode(c.png).isNull());
        const QImage qts = decoded(c.png);
        if (c.readByQt) {
            EXPECT_EQ(qts.convertToFormat(QImage::Format_RGB32),
                      picture.convertToFormat(QImage::Format_RGB32));
        }
        const auto source = platform::ImageSource::imageSourceWithData(c.png);
        const QImage read = source ? source->image() : QImage();
        EXPECT_EQ(!read.isNull(), c.readByQt);
    }
}

// A capture of several displays is larger than Qt reads by default.
TEST(PngEncoderTest, PicturesAboveQtsDefaultReadLimitAreReadAfterAllowingThem)
{
    QImage wide(12000, 6000, QImage::Format_RGB32);
    wide.fill(qRgb(10, 200, 30));
    const QByteArray png = PngEncoder().encode(wide);
    platform::allowLargeImages();
    const QImage back = decoded(png);
    ASSERT_EQ(back.size(), QSize(12000, 6000));
    EXPECT_EQ(back.pixel(11999, 5999), qRgb(10, 200, 30));
}
