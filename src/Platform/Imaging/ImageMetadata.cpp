#include "Platform/Imaging/ImageMetadata.h"

#include "Platform/Imaging/ImageTypes.h"

#include <array>

namespace platform {

namespace {

constexpr quint16 kTagOrientation = 0x0112;
constexpr quint16 kTagXResolution = 0x011a;
constexpr quint16 kTagYResolution = 0x011b;
constexpr quint16 kTagResolutionUnit = 0x0128;

quint32 bigEndian32(const QByteArray &data, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 bigEndian16(const QByteArray &data, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData()) + at;
    return quint16((p[0] << 8) | p[1]);
}

// Reads the first directory of TIFF-structured data; every offset is checked against the data's size.
class TiffReader {
public:
    explicit TiffReader(QByteArray data) : mData(std::move(data))
    {
        if (mData.size() < 8)
            return;
        if (mData.startsWith("II"))
            mLittle = true;
        else if (!mData.startsWith("MM"))
            return;
        if (u16(2) != 42)
            return;
        mFirstDirectory = u32(4);
        mValid = mFirstDirectory >= 8 && qsizetype(mFirstDirectory) + 2 <= mData.size();
    }

    ImageHeaderInfo info() const
    {
        ImageHeaderInfo info;
        if (!mValid)
            return info;
        const quint32 count = u16(mFirstDirectory);
        double xResolution = 0, yResolution = 0;
        int unit = 2; // inches unless stated otherwise
        for (quint32 i = 0; i < count; ++i) {
            const qsizetype entry = qsizetype(mFirstDirectory) + 2 + qsizetype(i) * 12;
            if (entry + 12 > mData.size())
                break;
            const quint16 tag = u16(entry);
            const quint16 type = u16(entry + 2);
            if (tag == kTagOrientation && type == 3)
                info.orientation = u16(entry + 8);
            else if (tag == kTagResolutionUnit && type == 3)
                unit = u16(entry + 8);
            else if ((tag == kTagXResolution || tag == kTagYResolution) && type == 5) {
                const qsizetype at = u32(entry + 8);
                if (at < 0 || at + 8 > mData.size())
                    continue;
                const quint32 denominator = u32(at + 4);
                const double value = denominator ? double(u32(at)) / denominator : 0.0;
                (tag == kTagXResolution ? xResolution : yResolution) = value;
            }
        }
        const double perInch = unit == 3 ? 2.54 : (unit == 2 ? 1.0 : 0.0);
        info.dpiWidth = xResolution * perInch;
        info.dpiHeight = yResolution * perInch;
        return info;
    }

private:
    quint16 u16(qsizetype at) const
    {
        const auto *p = reinterpret_cast<const uchar *>(mData.constData()) + at;
        return mLittle ? quint16(p[0] | (p[1] << 8)) : quint16((p[0] << 8) | p[1]);
    }
    quint32 u32(qsizetype at) const
    {
        const auto *p = reinterpret_cast<const uchar *>(mData.constData()) + at;
        return mLittle ? quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24)
                       : (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    }

    QByteArray mData;
    bool mLittle = false;
    bool mValid = false;
    quint32 mFirstDirectory = 0;
};

ImageHeaderInfo jpegInfo(const QByteArray &data)
{
    ImageHeaderInfo info;
    qsizetype at = 2;
    while (at + 4 <= data.size()) {
        if (uchar(data[at]) != 0xff)
            break;
        const uchar marker = uchar(data[at + 1]);
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        if (marker == 0xda || marker == 0xd9) // image data follows: no more headers
            break;
        const qsizetype length = bigEndian16(data, at + 2);
        if (length < 2 || at + 2 + length > data.size())
            break;
        const QByteArray segment = data.mid(at + 4, length - 2);
        if (marker == 0xe0 && segment.startsWith(QByteArray("JFIF\0", 5)) && segment.size() >= 12 &&
            info.dpiWidth == 0) {
            const int unit = uchar(segment[7]);
            const double perInch = unit == 1 ? 1.0 : (unit == 2 ? 2.54 : 0.0);
            info.dpiWidth = bigEndian16(segment, 8) * perInch;
            info.dpiHeight = bigEndian16(segment, 10) * perInch;
        } else if (marker == 0xe1 && segment.startsWith(QByteArray("Exif\0\0", 6))) {
            const ImageHeaderInfo exif = TiffReader(segment.mid(6)).info();
            // The first orientation stated holds, as other readers take it (and ours is written first).
            if (info.orientation == 0)
                info.orientation = exif.orientation;
            if (exif.dpiWidth > 0) {
                info.dpiWidth = exif.dpiWidth;
                info.dpiHeight = exif.dpiHeight;
            }
        }
        at += 2 + length;
    }
    return info;
}

ImageHeaderInfo pngInfo(const QByteArray &data)
{
    ImageHeaderInfo info;
    qsizetype at = 8;
    while (at + 12 <= data.size()) {
        const qsizetype length = bigEndian32(data, at);
        const QByteArray type = data.mid(at + 4, 4);
        if (length < 0 || at + 12 + length > data.size() || type == "IEND")
            break; // an orientation block may also follow the image data
        if (type == "pHYs" && length >= 9 && data[at + 8 + 8] == 1) { // pixels per metre
            info.dpiWidth = bigEndian32(data, at + 8) * 0.0254;
            info.dpiHeight = bigEndian32(data, at + 12) * 0.0254;
        } else if (type == "eXIf" && info.orientation == 0) {
            info.orientation = TiffReader(data.mid(at + 8, length)).info().orientation;
        }
        at += 12 + length;
    }
    return info;
}

ImageHeaderInfo bmpInfo(const QByteArray &data)
{
    ImageHeaderInfo info;
    if (data.size() < 54 || uchar(data[14]) < 40)
        return info;
    auto le32 = [&](qsizetype at) {
        const auto *p = reinterpret_cast<const uchar *>(data.constData()) + at;
        return qint32(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
    };
    info.dpiWidth = qMax(0, le32(38)) * 0.0254;
    info.dpiHeight = qMax(0, le32(42)) * 0.0254;
    return info;
}

quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char b : bytes)
        c = table[(c ^ uchar(b)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void appendBigEndian32(QByteArray &out, quint32 value)
{
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

} // namespace

ImageHeaderInfo readImageHeaderInfo(const QByteArray &data, const QString &type)
{
    if (type == kImageTypeJPEG)
        return jpegInfo(data);
    if (type == kImageTypePNG)
        return pngInfo(data);
    if (type == kImageTypeTIFF)
        return TiffReader(data).info();
    if (type == kImageTypeBMP)
        return bmpInfo(data);
    return {};
}

QByteArray exifBlockWithOrientation(int orientation)
{
    QByteArray block("MM\0\x2a\0\0\0\x08", 8);
    block.append('\0').append('\1'); // one entry
    block.append(char(kTagOrientation >> 8)).append(char(kTagOrientation & 0xff));
    block.append('\0').append('\3'); // SHORT
    appendBigEndian32(block, 1);     // one value
    block.append(char((orientation >> 8) & 0xff)).append(char(orientation & 0xff)).append(2, '\0');
    appendBigEndian32(block, 0); // no further directory
    return block;
}

QByteArray jpegWithOrientation(const QByteArray &jpeg, int orientation)
{
    if (!jpeg.startsWith("\xff\xd8"))
        return jpeg;
    // After the JFIF segment when there is one, as readers expect, and before any other header.
    qsizetype insertAt = 2;
    if (jpeg.size() >= 4 && uchar(jpeg[2]) == 0xff && uchar(jpeg[3]) == 0xe0) {
        const qsizetype length = jpeg.size() >= 6 ? bigEndian16(jpeg, 4) : 0;
        if (length < 2)
            return jpeg;
        insertAt = 4 + length;
    }
    if (insertAt > jpeg.size())
        return jpeg;
    const QByteArray payload = QByteArray("Exif\0\0", 6) + exifBlockWithOrientation(orientation);
    QByteArray segment("\xff\xe1");
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff)).append(payload);
    QByteArray out = jpeg;
    out.insert(insertAt, segment);
    return out;
}

QByteArray pngWithOrientation(const QByteArray &png, int orientation)
{
    if (!png.startsWith("\x89PNG\r\n\x1a\n"))
        return png;
    // Right after the header chunk: before the image data, and before any orientation the file had.
    if (png.size() < 8 + 12 || png.mid(12, 4) != "IHDR")
        return png;
    const qsizetype at = 8 + 12 + qsizetype(bigEndian32(png, 8));
    if (at > png.size())
        return png;
    const QByteArray typeAndData = QByteArray("eXIf") + exifBlockWithOrientation(orientation);
    QByteArray chunk;
    appendBigEndian32(chunk, quint32(typeAndData.size() - 4));
    chunk.append(typeAndData);
    appendBigEndian32(chunk, crc32(typeAndData));
    QByteArray out = png;
    out.insert(at, chunk);
    return out;
}

} // namespace platform
