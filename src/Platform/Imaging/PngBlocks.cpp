#include "Platform/Imaging/PngBlocks.h"

#include "Platform/Imaging/ImageReadLimit.h"

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include <zlib.h>

namespace platform {

namespace {

// Bytes of rows, about a 1920 x 1080 picture's.
constexpr qint64 kSmallestPictureOnAllCores = qint64(8) * 1024 * 1024;

struct Chunk {
    const uchar *type = nullptr; // the type, then the data
    quint32 length = 0;
    quint32 crc = 0;

    const uchar *data() const { return type + 4; }
    bool is(const char *name) const { return std::memcmp(type, name, 4) == 0; }
    bool crcMatches() const { return crc32(0L, type, uInt(length) + 4) == crc; }
};

// The row's samples as they were before filtering; previous is the row above, unfiltered (null for the
// first row of the picture, which has zeros above it).
bool unfilter(uchar *row, const uchar *previous, size_t length, size_t pixelBytes, uchar type)
{
    switch (type) {
    case 0:
        return true;
    case 1:
        for (size_t i = pixelBytes; i < length; ++i)
            row[i] = uchar(row[i] + row[i - pixelBytes]);
        return true;
    case 2:
        if (previous) {
            for (size_t i = 0; i < length; ++i)
                row[i] = uchar(row[i] + previous[i]);
        }
        return true;
    case 3:
        for (size_t i = 0; i < length; ++i) {
            const unsigned left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            const unsigned above = previous ? previous[i] : 0;
            row[i] = uchar(row[i] + (left + above) / 2);
        }
        return true;
    case 4:
        for (size_t i = 0; i < length; ++i) {
            const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
            const int b = previous ? previous[i] : 0;
            const int c = previous && i >= pixelBytes ? previous[i - pixelBytes] : 0;
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            row[i] = uchar(row[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
        }
        return true;
    default:
        return false;
    }
}

} // namespace

void PngBlocks::runOnCores(size_t count, int threads, const std::function<void(size_t)> &work)
{
    const size_t cores = threads > 0 ? size_t(threads) : std::max(1u, std::thread::hardware_concurrency());
    std::atomic<size_t> next{0};
    const auto take = [&] {
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> workers;
    for (size_t t = 1; t < std::min(count, cores); ++t)
        workers.emplace_back(take);
    take();
    for (std::thread &worker : workers)
        worker.join();
}

QImage PngBlocks::decode(const QByteArray &png, int threads)
{
    const auto *bytes = reinterpret_cast<const uchar *>(png.constData());
    const size_t size = size_t(png.size());
    if (size < 8 || std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) != 0)
        return {};
    // The chunks the program writes, in its order, and nothing else.
    std::vector<Chunk> data;
    int width = 0, height = 0, rowsPerBlock = 0, blockCount = 0;
    bool alpha = false, ended = false, indexed = false;
    int dotsX = 0, dotsY = 0;
    std::vector<std::pair<QString, QString>> texts;
    for (size_t at = 8; at + 12 <= size && !ended;) {
        Chunk chunk{bytes + at + 4, qFromBigEndian<quint32>(bytes + at), 0};
        if (chunk.length > size - at - 12)
            return {};
        chunk.crc = qFromBigEndian<quint32>(chunk.data() + chunk.length);
        at += 12 + size_t(chunk.length);
        const uchar *d = chunk.data();
        if (chunk.is("IDAT")) {
            if (indexed)
                return {};
            data.push_back(chunk);
            continue; // its checksum is checked beside its inflating
        }
        if (!chunk.crcMatches())
            return {};
        if (chunk.is("IHDR")) {
            if (chunk.length != 13 || width != 0 || d[8] != 8 || (d[9] != 2 && d[9] != 6) || d[10] != 0 ||
                d[11] != 0 || d[12] != 0)
                return {};
            width = int(qFromBigEndian<quint32>(d));
            height = int(qFromBigEndian<quint32>(d + 4));
            alpha = d[9] == 6;
        } else if (chunk.is("pHYs") && chunk.length == 9 && data.empty()) {
            if (d[8] == 1) {
                dotsX = int(qFromBigEndian<quint32>(d));
                dotsY = int(qFromBigEndian<quint32>(d + 4));
            }
        } else if (chunk.is("tEXt") && data.empty()) {
            const auto *text = reinterpret_cast<const char *>(d);
            const size_t keyLength = qstrnlen(text, chunk.length);
            if (keyLength == 0 || keyLength >= chunk.length)
                return {};
            texts.emplace_back(
                QString::fromLatin1(text, qsizetype(keyLength)),
                QString::fromLatin1(text + keyLength + 1, qsizetype(chunk.length - keyLength - 1)));
        } else if (chunk.is("eXIf") && data.empty()) {
            // The orientation the program adds to a written file; the pixels are read as stored.
        } else if (chunk.is(kIndexChunk) && chunk.length == 9 && d[0] == kIndexVersion && !indexed) {
            indexed = true;
            blockCount = int(qFromBigEndian<quint32>(d + 1));
            rowsPerBlock = int(qFromBigEndian<quint32>(d + 5));
        } else if (chunk.is("IEND")) {
            ended = true;
        } else {
            return {};
        }
    }
    if (!ended || !indexed || !fitsImageReadLimit(QSize(width, height)) || rowsPerBlock <= 0 ||
        blockCount <= 0 || (qint64(height) + rowsPerBlock - 1) / rowsPerBlock != blockCount ||
        data.size() != size_t(blockCount) + 1 || data.back().length != 4 || !data.back().crcMatches() ||
        data.front().length < 2)
        return {};
    // The zlib header: deflate, a 32 KB window at most, no preset dictionary.
    const uchar cmf = data.front().data()[0], flg = data.front().data()[1];
    if ((cmf & 0x0f) != 8 || (cmf >> 4) > 7 || (flg & 0x20) || (cmf * 256 + flg) % 31 != 0)
        return {};

    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const size_t pixelBytes = alpha ? 4 : 3;
    const size_t rowBytes = size_t(width) * pixelBytes;
    std::vector<uLong> adlers(size_t(blockCount), 1);
    std::atomic<bool> failed{false};
    // A small picture (a thumbnail) is read on this thread alone: starting threads would cost more than
    // they save, and small pictures are mostly read many at once on threads of their own already.
    const bool small = qint64(rowBytes + 1) * height < kSmallestPictureOnAllCores;
    runOnCores(size_t(blockCount), small && threads == 0 ? 1 : threads, [&](size_t index) {
        if (failed)
            return;
        const Chunk &chunk = data[index];
        const int firstRow = int(index) * rowsPerBlock;
        const int rows = std::min(rowsPerBlock, height - firstRow);
        const size_t expected = size_t(rows) * (rowBytes + 1);
        // One byte more than the rows take: a block holding more than its rows is refused.
        std::unique_ptr<uchar[]> filtered(new uchar[expected + 1]);
        z_stream stream{};
        if (!chunk.crcMatches() || inflateInit2(&stream, -15) != Z_OK) {
            failed = true;
            return;
        }
        const size_t skip = index == 0 ? 2 : 0;
        stream.next_in = const_cast<Bytef *>(chunk.data() + skip);
        stream.avail_in = uInt(chunk.length - skip);
        stream.next_out = filtered.get();
        stream.avail_out = uInt(expected + 1);
        const int result = inflate(&stream, Z_SYNC_FLUSH);
        const bool last = int(index) + 1 == blockCount;
        const bool whole = stream.total_out == expected && stream.avail_in == 0 &&
                           (last ? result == Z_STREAM_END : result == Z_OK || result == Z_BUF_ERROR);
        inflateEnd(&stream);
        if (!whole) {
            failed = true;
            return;
        }
        adlers[index] = adler32(1L, filtered.get(), uInt(expected));
        for (int r = 0; r < rows; ++r) {
            uchar *row = filtered.get() + size_t(r) * (rowBytes + 1);
            const uchar type = row[0];
            // A block's first row may refer to the row above only in the picture's first block.
            const bool above = r > 0;
            if (!above && index > 0 && type > 1) {
                failed = true;
                return;
            }
            // The row above's samples, unfiltered already, end just before this row's filter type.
            const uchar *previous = above ? row - rowBytes : nullptr;
            if (!unfilter(row + 1, previous, rowBytes, pixelBytes, type)) {
                failed = true;
                return;
            }
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(firstRow + r));
            const uchar *samples = row + 1;
            if (alpha) {
                for (int x = 0; x < width; ++x, samples += 4)
                    line[x] = qRgba(samples[0], samples[1], samples[2], samples[3]);
            } else {
                for (int x = 0; x < width; ++x, samples += 3)
                    line[x] = qRgb(samples[0], samples[1], samples[2]);
            }
        }
    });
    if (failed)
        return {};
    uLong adler = 1;
    for (int index = 0; index < blockCount; ++index) {
        const int rows = std::min(rowsPerBlock, height - index * rowsPerBlock);
        adler = adler32_combine(adler, adlers[size_t(index)], z_off_t(size_t(rows) * (rowBytes + 1)));
    }
    if (adler != qFromBigEndian<quint32>(data.back().data()))
        return {};
    if (dotsX > 0 && dotsY > 0) {
        image.setDotsPerMeterX(dotsX);
        image.setDotsPerMeterY(dotsY);
    }
    for (const auto &[key, text] : texts)
        image.setText(key, text);
    return image;
}

} // namespace platform
