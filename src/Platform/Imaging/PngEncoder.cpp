#include "Platform/Imaging/PngEncoder.h"

#include "Platform/Imaging/PngBlocks.h"

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <zlib.h>

namespace platform {

namespace {

// Rows per block: enough data that starting afresh and the byte-aligned end cost nothing measurable.
constexpr size_t kMinimumBlockBytes = 256 * 1024;

void appendChunk(QByteArray &out, const char type[4], const QByteArray &data)
{
    char length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    out.append(length, 4);
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(out.constData() + start), uInt(out.size() - start));
    char crcBytes[4];
    qToBigEndian<quint32>(quint32(crc), crcBytes);
    out.append(crcBytes, 4);
}

QByteArray bigEndian32(quint32 value)
{
    char bytes[4];
    qToBigEndian<quint32>(value, bytes);
    return QByteArray(bytes, 4);
}

// One row as PNG samples (RGB or RGBA, straight alpha) from a 32-bit ARGB row, filtered with "Sub" in
// the same pass: each byte minus the byte of the pixel to its left. Cheap, and it turns the flat areas
// and gradients of screen pictures into runs that deflate well. RGB samples may come from a
// premultiplied row of opaque pixels, which is the same. Answers whether every pixel was opaque.
bool filterRow(const QRgb *line, int width, bool alpha, uint8_t *out)
{
    *out++ = 1;
    QRgb all = 0xff000000u;
    QRgb left = 0; // the pixel before the first counts as zero
    if (alpha) {
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            out[0] = uint8_t(qRed(pixel) - qRed(left));
            out[1] = uint8_t(qGreen(pixel) - qGreen(left));
            out[2] = uint8_t(qBlue(pixel) - qBlue(left));
            out[3] = uint8_t(qAlpha(pixel) - qAlpha(left));
            left = pixel;
            out += 4;
        }
        return false; // not asked
    }
    for (int x = 0; x < width; ++x) {
        const QRgb pixel = line[x];
        out[0] = uint8_t(qRed(pixel) - qRed(left));
        out[1] = uint8_t(qGreen(pixel) - qGreen(left));
        out[2] = uint8_t(qBlue(pixel) - qBlue(left));
        all &= pixel;
        left = pixel;
        out += 3;
    }
    return (all & 0xff000000u) == 0xff000000u;
}

struct Block {
    int firstRow = 0;
    int rowCount = 0;
    // This block's filtered rows (shared with the drafts that take them); every byte is written, so none
    // is cleared first.
    std::shared_ptr<const uint8_t[]> filtered;
    size_t filteredSize = 0;
    QByteArray compressed; // the block's whole IDAT chunk
    uLong adler = 1;
    bool ok = false;
    bool same = false;  // its rows are those of the earlier draft's block
    bool taken = false; // and so is its deflated chunk
};

} // namespace

class PngEncoder::Draft {
public:
    QImage picture; // the rows the blocks were made of
    int level = 0;
    int rowsPerBlock = 0;
    bool alpha = false;
    std::vector<Block> blocks;
};

int PngEncoder::blockCount(const Draft &draft)
{
    return int(draft.blocks.size());
}

int PngEncoder::blocksTaken(const Draft &draft)
{
    return int(std::count_if(draft.blocks.begin(), draft.blocks.end(),
                             [](const Block &block) { return block.taken; }));
}

PngEncoder::PngEncoder(int level, int threads)
    : mLevel(std::clamp(level, 0, 9)),
      mThreads(threads > 0 ? threads : std::max(1, int(std::thread::hardware_concurrency())))
{
}

QByteArray PngEncoder::encode(const QImage &image) const
{
    QByteArray png;
    if (!encode(image, [&png](const char *data, qsizetype size) {
            png.append(data, size);
            return true;
        }))
        return {};
    return png;
}

bool PngEncoder::encode(const QImage &image, const Sink &sink, const Draft *earlier) const
{
    return encodeBlocks(image, sink, earlier, nullptr);
}

std::shared_ptr<const PngEncoder::Draft> PngEncoder::draft(const QImage &image, const Draft *earlier) const
{
    std::shared_ptr<Draft> kept;
    if (!encodeBlocks(
            image, [](const char *, qsizetype) { return true; }, earlier, &kept))
        return nullptr;
    return kept;
}

bool PngEncoder::encodeBlocks(const QImage &source, const Sink &sink, const Draft *earlier,
                              std::shared_ptr<Draft> *keep) const
{
    if (source.isNull())
        return false;
    // Screen grabs come premultiplied and opaque: their rows are read as they are (an opaque pixel is the
    // same either way), sparing a conversion of the whole picture; a translucent one is converted below.
    const QImage::Format format = source.format();
    const bool direct = format == QImage::Format_ARGB32 || format == QImage::Format_RGB32 ||
                        format == QImage::Format_ARGB32_Premultiplied;
    QImage image = direct ? source
                          : source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                            : QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();

    // Blocks of whole rows, a couple per thread but never tiny.
    const size_t totalBytes = (size_t(width) * 4 + 1) * size_t(height);
    const size_t blockCount = std::clamp<size_t>(totalBytes / kMinimumBlockBytes, 1, size_t(mThreads) * 2);
    const int rowsPerBlock = int((size_t(height) + blockCount - 1) / blockCount);
    std::vector<Block> blocks;
    for (int row = 0; row < height; row += rowsPerBlock)
        blocks.push_back(Block{row, std::min(rowsPerBlock, height - row), {}, 0, {}, 1, false, false, false});
    // Each worker takes the next block left, so a worker the system holds back delays no one.
    const auto runAll = [&](const std::function<void(size_t)> &work) {
        PngBlocks::runOnCores(blocks.size(), mThreads, work);
    };

    // An earlier draft of an opaque picture cut into the same blocks: a block whose rows are the same has
    // the same filtered bytes.
    const bool fromEarlier = earlier && !earlier->alpha && earlier->level == mLevel &&
                             earlier->picture.size() == image.size() &&
                             earlier->rowsPerBlock == rowsPerBlock && earlier->blocks.size() == blocks.size();
    const auto sameRows = [&](int first, int end) {
        const size_t rowBytes = size_t(width) * 4;
        for (int r = first; r < end; ++r) {
            if (memcmp(image.constScanLine(r), earlier->picture.constScanLine(r), rowBytes) != 0)
                return false;
        }
        return true;
    };
    const auto compare = [&](Block &block) {
        block.same = sameRows(block.firstRow, block.firstRow + block.rowCount);
    };

    // Filtering first, then deflating. Rows
    // are filtered as RGB while each block checks that its pixels are opaque (every screen grab is); a
    // picture with a translucent pixel is filtered again with its alpha.
    std::atomic<bool> translucent{false};
    const auto filterAll = [&](bool alpha, bool checkOpacity) {
        const size_t bytesPerPixel = alpha ? 4 : 3;
        const size_t rowBytes = size_t(width) * bytesPerPixel;
        runAll([&](size_t i) {
            Block &block = blocks[i];
            block.same = false;
            if (!alpha && fromEarlier)
                compare(block);
            if (block.same) {
                block.filtered = earlier->blocks[i].filtered;
                block.filteredSize = earlier->blocks[i].filteredSize;
                block.adler = earlier->blocks[i].adler;
                return;
            }
            const size_t size = size_t(block.rowCount) * (rowBytes + 1);
            std::shared_ptr<uint8_t[]> filtered(new uint8_t[size]);
            for (int r = 0; r < block.rowCount; ++r) {
                const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(block.firstRow + r));
                const bool opaque =
                    filterRow(line, width, alpha, filtered.get() + size_t(r) * (rowBytes + 1));
                if (checkOpacity && (translucent || !opaque)) {
                    translucent = true;
                    return;
                }
            }
            block.adler = adler32(1L, filtered.get(), uInt(size));
            block.filtered = std::move(filtered);
            block.filteredSize = size;
        });
    };
    filterAll(false, image.hasAlphaChannel());
    const bool alpha = translucent;
    if (alpha) {
        if (image.format() == QImage::Format_ARGB32_Premultiplied)
            image = image.convertToFormat(QImage::Format_ARGB32);
        filterAll(true, false);
    }
    // The header can go before any block is deflated: the colour type and the stream's checksum are known.
    uLong adler = 1;
    for (const Block &block : blocks)
        adler = adler32_combine(adler, block.adler, z_off_t(block.filteredSize));
    QByteArray opening("\x89PNG\r\n\x1a\n", 8);
    QByteArray header = bigEndian32(quint32(width)) + bigEndian32(quint32(height));
    header.append(char(8));             // bits per sample
    header.append(char(alpha ? 6 : 2)); // RGBA or RGB
    header.append(char(0));             // deflate
    header.append(char(0));             // adaptive filtering
    header.append(char(0));             // not interlaced
    appendChunk(opening, "IHDR", header);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray physical =
            bigEndian32(quint32(image.dotsPerMeterX())) + bigEndian32(quint32(image.dotsPerMeterY()));
        physical.append(char(1)); // metres
        appendChunk(opening, "pHYs", physical);
    }
    for (const QString &key : image.textKeys()) {
        const QByteArray name = key.toLatin1().left(79);
        if (!name.isEmpty())
            appendChunk(opening, "tEXt", name + '\0' + image.text(key).toLatin1());
    }

    // Workers deflate the blocks in order of need; this thread hands each one out as soon as it and
    // every block before it are done.
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<char> done(blocks.size(), 0);
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    const auto deflateBlock = [&](size_t index) {
        Block &block = blocks[index];
        // Its bytes are the earlier draft's: so is its deflated chunk.
        if (block.same) {
            block.compressed = earlier->blocks[index].compressed;
            block.ok = earlier->blocks[index].ok;
            block.taken = true;
            return;
        }
        // Each block is deflated on its own, referring to nothing before it, so that a reader can inflate
        // the blocks side by side (PngBlocks).
        z_stream stream{};
        if (deflateInit2(&stream, mLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return;
        // length, "IDAT", the zlib header in the first block, the deflated bytes, the CRC.
        const qsizetype head = 8 + (index == 0 ? 2 : 0);
        block.compressed.resize(head + qsizetype(deflateBound(&stream, uLong(block.filteredSize))) + 16 + 4);
        char *out = block.compressed.data();
        memcpy(out + 4, "IDAT", 4);
        if (index == 0) {
            // Deflate with a 32 KB window; the level bits say "fastest" for levels up to 1.
            const uint8_t cmf = 0x78;
            uint8_t flg = uint8_t((mLevel <= 1 ? 0 : mLevel <= 5 ? 1 : mLevel == 6 ? 2 : 3) << 6);
            flg = uint8_t(flg + (31 - ((cmf * 256 + flg) % 31)) % 31);
            out[8] = char(cmf);
            out[9] = char(flg);
        }
        stream.next_in = const_cast<Bytef *>(block.filtered.get());
        stream.avail_in = uInt(block.filteredSize);
        stream.next_out = reinterpret_cast<Bytef *>(out + head);
        stream.avail_out = uInt(block.compressed.size() - head - 4);
        // Every block but the last ends on a byte boundary without ending the stream.
        const bool last = index + 1 == blocks.size();
        const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        block.ok = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
        const qsizetype dataLength = head - 8 + qsizetype(stream.total_out);
        deflateEnd(&stream);
        qToBigEndian<quint32>(quint32(dataLength), out);
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(out + 4), uInt(dataLength + 4));
        qToBigEndian<quint32>(quint32(crc), out + 8 + dataLength);
        block.compressed.resize(8 + dataLength + 4);
    };
    std::vector<std::thread> workers;
    const size_t threadCount = std::min(blocks.size(), size_t(mThreads));
    for (size_t t = 0; t < threadCount; ++t) {
        workers.emplace_back([&] {
            for (size_t index = next++; index < blocks.size() && !stop; index = next++) {
                deflateBlock(index);
                const std::lock_guard<std::mutex> lock(mutex);
                done[index] = 1;
                finished.notify_all();
            }
        });
    }
    bool ok = sink(opening.constData(), opening.size());
    for (size_t index = 0; index < blocks.size() && ok; ++index) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return done[index] != 0; });
        }
        ok = blocks[index].ok && sink(blocks[index].compressed.constData(), blocks[index].compressed.size());
        if (!keep)
            blocks[index].compressed = QByteArray();
    }
    stop = !ok;
    for (std::thread &worker : workers)
        worker.join();
    if (!ok)
        return false;
    if (keep) {
        auto draft = std::make_shared<Draft>();
        draft->picture = image;
        draft->level = mLevel;
        draft->rowsPerBlock = rowsPerBlock;
        draft->alpha = alpha;
        draft->blocks = std::move(blocks);
        *keep = std::move(draft);
    }
    // The stream's checksum closes it, in an IDAT chunk of its own; then the blocks' index.
    QByteArray end;
    appendChunk(end, "IDAT", bigEndian32(quint32(adler)));
    appendChunk(end, PngBlocks::kIndexChunk,
                char(PngBlocks::kIndexVersion) + bigEndian32(quint32(blocks.size())) +
                    bigEndian32(quint32(rowsPerBlock)));
    appendChunk(end, "IEND", QByteArray());
    return sink(end.constData(), end.size());
}

} // namespace platform
