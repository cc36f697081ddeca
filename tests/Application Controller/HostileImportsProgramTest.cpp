// Files a person hands to the running program that it must not take in as they are: movies no track of
// which plays, a picture declaring more pixels than can ever be read, and a package whose document names
// pictures outside itself. Each goes through the real import (a second start hands the files over) and
// the person is told what became of it.
#include "Application Controller/RavikProgramFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdint>
#include <vector>

using namespace ravikprogram;

namespace {

// The boxes at the top level of a QuickTime file, in order: its type and its bytes.
std::vector<std::pair<QByteArray, QByteArray>> topLevelBoxes(const QByteArray &file)
{
    std::vector<std::pair<QByteArray, QByteArray>> boxes;
    qsizetype at = 0;
    while (at + 8 <= file.size()) {
        const auto *bytes = reinterpret_cast<const uchar *>(file.constData() + at);
        const qsizetype size = qsizetype(quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 |
                                         quint32(bytes[2]) << 8 | quint32(bytes[3]));
        if (size < 8 || at + size > file.size())
            break;
        boxes.emplace_back(file.mid(at + 4, 4), file.mid(at, size));
        at += size;
    }
    return boxes;
}

// The movie without its index (the "moov" box a killed recorder never wrote).
QByteArray withoutItsIndex(const QByteArray &movie)
{
    QByteArray cut;
    for (const auto &[type, bytes] : topLevelBoxes(movie))
        if (type != "moov")
            cut += bytes;
    return cut;
}

// Bits of a deflate stream: fields from the lowest bit, Huffman codes from their highest.
class BitWriter {
public:
    void bits(quint32 value, int count)
    {
        for (int bit = 0; bit < count; ++bit)
            push((value >> bit) & 1);
    }
    void code(quint32 value, int count)
    {
        for (int bit = count - 1; bit >= 0; --bit)
            push((value >> bit) & 1);
    }
    QByteArray finish()
    {
        if (mFill > 0)
            mBytes.append(char(mByte));
        return mBytes;
    }

private:
    void push(quint32 bit)
    {
        mByte |= uchar(bit << mFill);
        if (++mFill == 8) {
            mBytes.append(char(mByte));
            mByte = 0;
            mFill = 0;
        }
    }
    QByteArray mBytes;
    uchar mByte = 0;
    int mFill = 0;
};

// A zlib stream of that many zero bytes, made of one literal and then copies of 258 bytes each.
QByteArray zlibOfZeros(qint64 count)
{
    BitWriter writer;
    writer.bits(1, 1); // the last block
    writer.bits(1, 2); // with the fixed codes
    qint64 left = count;
    const auto literalZero = [&] {
        writer.code(0x30, 8);
        --left;
    };
    literalZero();
    while (left >= 258) {
        writer.code(0xc5, 8); // length 258
        writer.code(0, 5);    // distance 1
        left -= 258;
    }
    while (left > 0)
        literalZero();
    writer.code(0, 7); // end of block
    QByteArray stream("\x78\x01", 2);
    stream += writer.finish();
    // Adler-32 of zeros: the first sum stays 1, the second adds it once a byte.
    const quint32 adler = quint32(count % 65521) << 16 | 1u;
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.append(char(adler >> shift));
    return stream;
}

quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return ~crc;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char(value >> shift));
    return bytes;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type) + data;
    return bigEndian(quint32(data.size())) + typed + bigEndian(crc32Of(typed));
}

// A black-and-white PNG of side × side pixels with every row present: a few megabytes that decode to
// far more than any picture the program can hold.
QByteArray decompressionBomb(quint32 side)
{
    QByteArray header = bigEndian(side) + bigEndian(side);
    header += QByteArray("\x01\x00\x00\x00\x00", 5); // 1 bit grey, no interlace
    const qint64 row = 1 + (qint64(side) + 7) / 8;   // the filter byte and the pixels
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", zlibOfZeros(row * side)) + pngChunk("IEND", {});
}

class HostileImports : public RavikSession {
protected:
    void SetUp() override
    {
        RavikSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        mPictures = path("home") + QStringLiteral("/Pictures/");
        ASSERT_TRUE(QDir().mkpath(mPictures));
    }

    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(mPictures + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // The main application up, then a second start that hands it the files and ends.
    void handOver(const QStringList &names)
    {
        uint32_t pattern = 0;
        ASSERT_NO_FATAL_FAILURE(startLinkedOverThePattern(&mRavik, &mLog, &pattern));
        QStringList files;
        for (const QString &name : names)
            files.append(mPictures + name);
        QProcess *second = start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), files, mEnvironment);
        ASSERT_TRUE(hasFinished(second, 30000));
        EXPECT_EQ(second->exitCode(), 0);
    }

    QByteArray logSoFar() { return (mLog += mRavik->readAllStandardError()).right(4000); }

    // The line of the logged alert of that title that starts so, once the log has it.
    QString lineOfTheAlert(const QString &title, const QByteArray &start)
    {
        const QByteArray shown = "Error shown: " + title.toUtf8();
        QString line;
        testsupport::spinUntil(
            [&] {
                logSoFar();
                const qsizetype at = mLog.indexOf(shown);
                const qsizetype from = at < 0 ? -1 : mLog.indexOf(start, at);
                const qsizetype end = from < 0 ? -1 : mLog.indexOf('\n', from);
                if (end >= 0)
                    line = QString::fromUtf8(mLog.mid(from, end - from));
                return end >= 0;
            },
            10000);
        return line;
    }

    QStringList videoPackages() const
    {
        return QDir(mLibrary + QStringLiteral("/Videos")).entryList({QStringLiteral("*.ravik")}, QDir::Dirs);
    }

    QString mPictures;
    QProcess *mRavik = nullptr;
    QByteArray mLog;
};

} // namespace

// A movie cut off before its index, the first 100 bytes of one and a picture declaring 60,000 × 60,000
// pixels: none becomes a document, and the alert names each with the reason; a good picture handed over
// with them comes in.
TEST_F(HostileImports, MoviesThatCannotPlayAndAPictureTooLargeToReadAreRefusedWithTheReason)
{
    QFile movie(testsupport::fixturePath(QStringLiteral("media/tiny.mov")));
    ASSERT_TRUE(movie.open(QIODevice::ReadOnly));
    const QByteArray whole = movie.readAll();
    const QByteArray cut = withoutItsIndex(whole);
    ASSERT_LT(cut.size(), whole.size()) << "the fixture movie has no index box to cut";
    ASSERT_NO_FATAL_FAILURE(write(QStringLiteral("noindex.mov"), cut));
    ASSERT_NO_FATAL_FAILURE(write(QStringLiteral("start.mov"), whole.left(100)));
    ASSERT_NO_FATAL_FAILURE(write(QStringLiteral("bomb.png"), decompressionBomb(60000)));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(20, 160, 90));
    ASSERT_TRUE(picture.save(mPictures + QStringLiteral("shot.png")));

    ASSERT_NO_FATAL_FAILURE(handOver({QStringLiteral("shot.png"), QStringLiteral("noindex.mov"),
                                      QStringLiteral("start.mov"), QStringLiteral("bomb.png")}));
    const QString title = QStringLiteral("The import failed");
    ASSERT_TRUE(testsupport::spinUntil([&] { return windowNamedIsShown(title); }, 60000))
        << logSoFar().data();
    const QString line = lineOfTheAlert(title, "Not added:");
    for (const char *refused :
         {"noindex.mov — not a movie this program can play", "start.mov — not a movie this program can play",
          "bomb.png — the picture is too large (60000 × 60000 pixels)"})
        EXPECT_TRUE(line.contains(QString::fromUtf8(refused))) << line.toStdString();
    EXPECT_EQ(imagePackages().size(), 1);
    EXPECT_TRUE(videoPackages().isEmpty()) << videoPackages().join(u' ').toStdString();
    // The program still answers at once: the picture was refused before any of it was decoded.
    EXPECT_TRUE(terminateRavik(60000)) << logSoFar().data();
}

// A package whose document names its picture through a path out of the package and one that names an
// absolute path: they come in as documents, nothing outside is read, and the person is told that their
// picture is missing.
TEST_F(HostileImports, APackageNamingPicturesOutsideItselfComesInAndThePersonIsToldThePictureIsMissing)
{
    const QString fixture = testsupport::fixturePath(QStringLiteral("documents/HelperCapture.ravik"));
    QFile xml(fixture + QStringLiteral("/RavikDocument.xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray document = xml.readAll();
    ASSERT_TRUE(document.contains("ImageFileName=\"HelperCapture.png\""));
    // A picture outside the package, where the names point.
    QImage outside(32, 24, QImage::Format_RGB32);
    outside.fill(qRgb(250, 0, 250));
    ASSERT_TRUE(outside.save(mPictures + QStringLiteral("outside.png")));
    struct Package {
        const char *name;
        QByteArray attribute;
    };
    for (const Package &package :
         {Package{"Climbing.ravik", "ImageFileName=\"../../../outside.png\""},
          Package{"Absolute.ravik",
                  "ImageFilePath=\"" + (mPictures + QStringLiteral("outside.png")).toUtf8() + "\""}}) {
        const QString folder = mPictures + QString::fromLatin1(package.name);
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Original")));
        ASSERT_TRUE(QFile::copy(fixture + QStringLiteral("/Summary.plist"),
                                folder + QStringLiteral("/Summary.plist")));
        QByteArray changed = document;
        changed.replace("ImageFileName=\"HelperCapture.png\"", package.attribute);
        ASSERT_NO_FATAL_FAILURE(
            write(QString::fromLatin1(package.name) + QStringLiteral("/RavikDocument.xml"), changed));
    }

    ASSERT_NO_FATAL_FAILURE(handOver({QStringLiteral("Climbing.ravik"), QStringLiteral("Absolute.ravik")}));
    const QString title = QStringLiteral("The picture is missing");
    ASSERT_TRUE(testsupport::spinUntil([&] { return windowNamedIsShown(title); }, 60000))
        << logSoFar().data();
    EXPECT_TRUE(testsupport::spinUntil([&] { return imagePackages().size() == 2; }, 30000));
    // Neither package took the picture outside in.
    for (const QString &package : imagePackages())
        EXPECT_TRUE(QDir(package + QStringLiteral("/Original")).isEmpty()) << package.toStdString();
}
