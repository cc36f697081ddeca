#include "Platform/Imaging/ColorQuantizer.h"

#include <QHash>
#include <algorithm>
#include <array>

namespace platform {

namespace {

constexpr int kBins = 32 * 32 * 32; // five bits a channel

int binOf(QRgb c)
{
    return ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3);
}

bool isTransparent(QRgb c)
{
    return qAlpha(c) < 128;
}

struct Box {
    std::array<int, 3> low{0, 0, 0};
    std::array<int, 3> high{31, 31, 31}; // inclusive
    qint64 count = 0;
};

int channelOf(int bin, int channel)
{
    return (bin >> (10 - 5 * channel)) & 31;
}

void shrink(Box &box, const std::vector<qint64> &histogram)
{
    std::array<int, 3> low{31, 31, 31}, high{0, 0, 0};
    qint64 count = 0;
    for (int r = box.low[0]; r <= box.high[0]; ++r)
        for (int g = box.low[1]; g <= box.high[1]; ++g)
            for (int b = box.low[2]; b <= box.high[2]; ++b) {
                const qint64 n = histogram[(r << 10) | (g << 5) | b];
                if (!n)
                    continue;
                count += n;
                low = {std::min(low[0], r), std::min(low[1], g), std::min(low[2], b)};
                high = {std::max(high[0], r), std::max(high[1], g), std::max(high[2], b)};
            }
    box.count = count;
    if (count) {
        box.low = low;
        box.high = high;
    }
}

// Splits at the weighted median of the box's longest side; false when the box holds a single bin.
bool split(Box &box, Box &other, const std::vector<qint64> &histogram)
{
    int axis = 0;
    for (int c = 1; c < 3; ++c)
        if (box.high[c] - box.low[c] > box.high[axis] - box.low[axis])
            axis = c;
    if (box.high[axis] == box.low[axis])
        return false;
    std::array<qint64, 32> slice{};
    for (int r = box.low[0]; r <= box.high[0]; ++r)
        for (int g = box.low[1]; g <= box.high[1]; ++g)
            for (int b = box.low[2]; b <= box.high[2]; ++b) {
                const int bin = (r << 10) | (g << 5) | b;
                slice[channelOf(bin, axis)] += histogram[bin];
            }
    qint64 seen = 0;
    int cut = box.low[axis];
    for (int v = box.low[axis]; v < box.high[axis]; ++v) {
        seen += slice[v];
        cut = v;
        if (seen * 2 >= box.count)
            break;
    }
    other = box;
    box.high[axis] = cut;
    other.low[axis] = cut + 1;
    shrink(box, histogram);
    shrink(other, histogram);
    return true;
}

} // namespace

IndexedImage quantizeImage(const QImage &image, int maxColors)
{
    IndexedImage result;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    result.width = source.width();
    result.height = source.height();
    result.indices.resize(size_t(result.width) * size_t(result.height));
    maxColors = std::clamp(maxColors, 2, 256);

    bool anyTransparent = false;
    QHash<QRgb, int> exact;
    bool fitsExactly = true;
    for (int y = 0; y < source.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            if (isTransparent(row[x])) {
                anyTransparent = true;
                continue;
            }
            if (fitsExactly && !exact.contains(row[x] | 0xff000000u)) {
                if (exact.size() >= maxColors)
                    fitsExactly = false;
                else
                    exact.insert(row[x] | 0xff000000u, int(exact.size()));
            }
        }
    }
    const int colorSlots = anyTransparent ? maxColors - 1 : maxColors;
    if (fitsExactly && exact.size() > colorSlots)
        fitsExactly = false;

    std::vector<int> binIndex;
    if (fitsExactly) {
        result.palette.resize(exact.size());
        for (auto it = exact.cbegin(); it != exact.cend(); ++it)
            result.palette[it.value()] = it.key();
    } else {
        std::vector<qint64> histogram(kBins, 0);
        std::vector<std::array<qint64, 3>> sums(kBins, {0, 0, 0});
        for (int y = 0; y < source.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
            for (int x = 0; x < source.width(); ++x) {
                if (isTransparent(row[x]))
                    continue;
                const int bin = binOf(row[x]);
                ++histogram[bin];
                sums[bin][0] += qRed(row[x]);
                sums[bin][1] += qGreen(row[x]);
                sums[bin][2] += qBlue(row[x]);
            }
        }
        std::vector<Box> boxes(1);
        shrink(boxes[0], histogram);
        while (int(boxes.size()) < colorSlots) {
            // The most populous box that can still be split.
            int best = -1;
            for (int i = 0; i < int(boxes.size()); ++i)
                if (boxes[i].count > 0 && boxes[i].low != boxes[i].high &&
                    (best < 0 || boxes[i].count > boxes[best].count))
                    best = i;
            if (best < 0)
                break;
            Box other;
            if (!split(boxes[best], other, histogram))
                break;
            boxes.push_back(other);
        }
        binIndex.assign(kBins, 0);
        for (int i = 0; i < int(boxes.size()); ++i) {
            const Box &box = boxes[i];
            std::array<qint64, 3> total{0, 0, 0};
            qint64 count = 0;
            for (int r = box.low[0]; r <= box.high[0]; ++r)
                for (int g = box.low[1]; g <= box.high[1]; ++g)
                    for (int b = box.low[2]; b <= box.high[2]; ++b) {
                        const int bin = (r << 10) | (g << 5) | b;
                        binIndex[bin] = i;
                        count += histogram[bin];
                        for (int c = 0; c < 3; ++c)
                            total[c] += sums[bin][c];
                    }
            result.palette.append(
                count ? qRgb(int(total[0] / count), int(total[1] / count), int(total[2] / count))
                      : qRgb(0, 0, 0));
        }
    }
    if (anyTransparent) {
        result.transparentIndex = int(result.palette.size());
        result.palette.append(qRgb(0, 0, 0));
    }
    for (int y = 0; y < source.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        uchar *out = result.indices.data() + size_t(y) * size_t(result.width);
        for (int x = 0; x < source.width(); ++x) {
            if (isTransparent(row[x]))
                out[x] = uchar(result.transparentIndex);
            else if (fitsExactly)
                out[x] = uchar(exact.value(row[x] | 0xff000000u));
            else
                out[x] = uchar(binIndex[binOf(row[x])]);
        }
    }
    return result;
}

} // namespace platform
