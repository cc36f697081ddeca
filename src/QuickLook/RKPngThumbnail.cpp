/*
 * Makes a PNG thumbnail of a PNG file with libpng, without Qt's image classes. A Picture goes from
 * read() through scaled() to encode(), and a null one passes through, so that a failure at the
 * start ends as an empty array. Its pixels are premultiplied RGBA between those steps: averaging
 * is then right for all four channels alike, and the colour of transparent pixels does not bleed
 * into their neighbours. The opaque flag, cleared while reading, decides whether alpha is written
 * at the end.
 */
#include "QuickLook/RKPngThumbnail.h"

#include <QFile>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// For each pixel of the result along one axis, the source pixels it takes and their weights (summing to
// 1): the covered part of each when shrinking, the two nearest centres when growing.
struct Tap {
    // The source index that weights[0] belongs to; weights[k] goes with first + k.
    int first = 0;
    std::vector<float> weights;
};

std::vector<Tap> taps(int from, int to)
{
    std::vector<Tap> result(static_cast<size_t>(to));
    const double scale = double(from) / double(to);
    for (int out = 0; out < to; ++out) {
        Tap &tap = result[size_t(out)];
        if (scale >= 1.0) {
            // Shrinking 5 pixels to 2 gives a scale of 2.5: the first result covers 0 to 2.5 with
            // weights 0.4, 0.4, 0.2, the second starts at pixel 2 with 0.2, 0.4, 0.4.
            const double begin = out * scale;
            const double end = std::min(double(from), begin + scale);
            tap.first = int(std::floor(begin));
            for (int in = tap.first; in < end && in < from; ++in) {
                const double covered = std::min(end, double(in + 1)) - std::max(begin, double(in));
                tap.weights.push_back(float(covered / scale));
            }
        } else {
            // Growing 2 pixels to 4, result 1 has its centre at 1.5 * 0.5 - 0.5 = 0.25 and takes
            // weights 0.75 and 0.25. Result 0 would fall at -0.25; the clamp puts it on pixel 0
            // alone.
            const double centre = std::clamp((out + 0.5) * scale - 0.5, 0.0, double(from - 1));
            tap.first = int(std::floor(centre));
            const double fraction = centre - tap.first;
            if (tap.first + 1 < from && fraction > 0)
                tap.weights = {float(1.0 - fraction), float(fraction)};
            else
                tap.weights = {1.0f};
        }
    }
    return result;
}

// Ties libpng's simplified image to a scope, so that every return from encode() frees it. The
// version must be set before the first libpng call.
struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
};

} // namespace

namespace {

struct Reading {
    const QByteArray *contents = nullptr;
    qsizetype at = 0;
};

void readFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto *reading = static_cast<Reading *>(png_get_io_ptr(png));
    // Compares with what is left, so that at never passes the end. png_error() does not return; it
    // ends in the jump made by failed().
    if (qsizetype(count) > reading->contents->size() - reading->at)
        png_error(png, "the file ends early");
    std::memcpy(out, reading->contents->constData() + reading->at, count);
    reading->at += qsizetype(count);
}

void quietly(png_structp, png_const_charp)
{
}

// libpng requires that an error handler does not return, so this jumps back to the setjmp in
// readRgba().
void failed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Reads the whole picture as 8-bit RGBA (not premultiplied) into pixels, sized by the caller once the
// header is known; false on any fault, or for a picture of a palette or of 16 bits a channel. No C++
// object lives between the jump point and a jump.
bool readRgba(const QByteArray &contents, QByteArray &pixels, int &width, int &height)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, quietly);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers a failure of either creation, as info stays null when png is null.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Reading reading{&contents, 0};
    std::vector<png_bytep> rows;
    // Volatile because a local changed after setjmp has no certain value after a jump otherwise.
    // It turns true only once the last read has succeeded.
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &reading, readFromMemory);
        png_read_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        const int depth = png_get_bit_depth(png, info), colour = png_get_color_type(png, info);
        const qint64 bytes = qint64(w) * qint64(h) * 4;
        // Decided from the header alone, before any room for pixels is taken. Grey of 1, 2 or 4
        // bits is refused here too.
        if (depth == 8 && colour != PNG_COLOR_TYPE_PALETTE && w > 0 && h > 0 &&
            bytes <= RKPngThumbnail::kLargestPictureBytes) {
            // These steps bring each accepted kind to four channels: grey is spread to RGB, a
            // transparent colour becomes alpha, and a picture without either gets a filler of 255.
            if (!(colour & PNG_COLOR_MASK_COLOR))
                png_set_gray_to_rgb(png);
            if (png_get_valid(png, info, PNG_INFO_tRNS))
                png_set_tRNS_to_alpha(png);
            else if (!(colour & PNG_COLOR_MASK_ALPHA))
                png_set_filler(png, 0xff, PNG_FILLER_AFTER);
            png_set_interlace_handling(png);
            // Must follow all the transformations, since the row size checked next is the one they
            // produce.
            png_read_update_info(png, info);
            if (png_get_rowbytes(png, info) == size_t(w) * 4) {
                pixels.resize(qsizetype(bytes));
                rows.resize(h);
                // The rows point into pixels, which must not be resized until the reading is done.
                for (png_uint_32 y = 0; y < h; ++y)
                    rows[y] = reinterpret_cast<png_bytep>(pixels.data()) + size_t(y) * w * 4;
                png_read_image(png, rows.data());
                // Reads on to the end chunk, so a file cut off after its image data is refused as
                // well.
                png_read_end(png, nullptr);
                width = int(w);
                height = int(h);
                ok = true;
            }
        }
    }
    // Reached both after a normal end and after a jump, so the libpng structures are released once
    // on either path.
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

} // namespace

RKPngThumbnail::Picture RKPngThumbnail::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray contents = file.readAll();
    Picture picture;
    // A failed readRgba() may already have sized the pixels, so an empty Picture is returned
    // instead of the one begun.
    if (contents.size() < 8 ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(contents.constData()), 0, 8) != 0 ||
        !readRgba(contents, picture.pixels, picture.width, picture.height))
        return {};
    auto *pixels = reinterpret_cast<std::uint8_t *>(picture.pixels.data());
    const qint64 bytes = picture.pixels.size();
    for (qint64 index = 0; index < bytes; index += 4) {
        const unsigned alpha = pixels[index + 3];
        if (alpha == 255)
            continue;
        picture.opaque = false;
        // Premultiplies with rounding: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
        for (qint64 channel = 0; channel < 3; ++channel)
            pixels[index + channel] = std::uint8_t((pixels[index + channel] * alpha + 127) / 255);
    }
    return picture;
}

QSize RKPngThumbnail::scaledSize(QSize size, int maximumSize)
{
    if (maximumSize <= 0 || std::max(size.width(), size.height()) == maximumSize)
        return size;
    // A smaller picture is enlarged too. The minimum of 1 matters for long, thin ones: 1000 by 10
    // at a maximum of 64 comes to 64 by 0 in whole numbers and is made 64 by 1.
    return size.scaled(QSize(maximumSize, maximumSize), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

RKPngThumbnail::Picture RKPngThumbnail::scaled(const Picture &picture, int maximumSize)
{
    const QSize size = scaledSize(QSize(picture.width, picture.height), maximumSize);
    if (picture.isNull() || size == QSize(picture.width, picture.height))
        return picture;
    // The weights depend only on the position along one axis, so each table is worked out once and
    // serves all rows or columns.
    const std::vector<Tap> across = taps(picture.width, size.width());
    const std::vector<Tap> down = taps(picture.height, size.height());
    Picture result;
    result.width = size.width();
    result.height = size.height();
    result.opaque = picture.opaque;
    result.pixels = QByteArray(qsizetype(result.width) * result.height * 4, Qt::Uninitialized);
    // Each row of the result: down first, the rows it takes summed into one row of floats; then across.
    const size_t sourceRow = size_t(picture.width) * 4;
    std::vector<float> row(sourceRow);
    const auto *source = reinterpret_cast<const std::uint8_t *>(picture.pixels.constData());
    auto *out = reinterpret_cast<std::uint8_t *>(result.pixels.data());
    for (int y = 0; y < result.height; ++y) {
        const Tap &tap = down[size_t(y)];
        // The row is reused, so the sums of the previous result row must be cleared.
        std::fill(row.begin(), row.end(), 0.0f);
        for (size_t k = 0; k < tap.weights.size(); ++k) {
            const std::uint8_t *in = source + size_t(tap.first + int(k)) * sourceRow;
            const float weight = tap.weights[k];
            for (size_t index = 0; index < sourceRow; ++index)
                row[index] += weight * float(in[index]);
        }
        for (int x = 0; x < result.width; ++x, out += 4) {
            const Tap &column = across[size_t(x)];
            float sum[4] = {0, 0, 0, 0};
            const float *in = row.data() + size_t(column.first) * 4;
            for (size_t k = 0; k < column.weights.size(); ++k, in += 4) {
                for (int channel = 0; channel < 4; ++channel)
                    sum[channel] += column.weights[k] * in[channel];
            }
            // Adding 0.5 makes the cut to a whole number round to the nearest; the clamp holds
            // small float errors within a byte.
            for (int channel = 0; channel < 4; ++channel)
                out[channel] = std::uint8_t(std::clamp(sum[channel] + 0.5f, 0.0f, 255.0f));
        }
    }
    return result;
}

QByteArray RKPngThumbnail::encode(const Picture &picture)
{
    if (picture.isNull())
        return {};
    // PNG keeps colour unpremultiplied; an opaque picture is written without its alpha.
    std::vector<std::uint8_t> pixels;
    const int channels = picture.opaque ? 3 : 4;
    pixels.reserve(size_t(picture.width) * size_t(picture.height) * size_t(channels));
    const auto *premultiplied = reinterpret_cast<const std::uint8_t *>(picture.pixels.constData());
    for (qsizetype index = 0; index < picture.pixels.size(); index += 4) {
        const unsigned alpha = premultiplied[index + 3];
        for (qsizetype channel = 0; channel < 3; ++channel) {
            const unsigned value = premultiplied[index + channel];
            // Undoes the premultiplying: 100 at alpha 128 gives (25500 + 64) / 128 = 199, so a
            // value may come back one off. Alpha 0 is set apart to avoid dividing by zero, and the
            // limit of 255 keeps a colour above its alpha from wrapping round.
            pixels.push_back(picture.opaque || alpha == 255 ? std::uint8_t(value)
                             : alpha == 0                   ? std::uint8_t(0)
                                          : std::uint8_t(std::min(255u, (value * 255 + alpha / 2) / alpha)));
        }
        if (!picture.opaque)
            pixels.push_back(std::uint8_t(alpha));
    }
    PngImage png;
    png.image.width = png_uint_32(picture.width);
    png.image.height = png_uint_32(picture.height);
    png.image.format = picture.opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    png.image.flags = PNG_IMAGE_FLAG_FAST;
    // Encoded once, into room for the largest PNG the picture can make.
    png_alloc_size_t length = PNG_IMAGE_PNG_SIZE_MAX(png.image);
    // The room is worked out from the width, height and format, so those must be set before. The
    // write then replaces length with the size used, to which the array is cut.
    QByteArray data(qsizetype(length), Qt::Uninitialized);
    if (!png_image_write_to_memory(&png.image, data.data(), &length, 0, pixels.data(), 0, nullptr))
        return {};
    data.truncate(qsizetype(length));
    return data;
}

QByteArray RKPngThumbnail::thumbnail(const QString &path, int maximumSize)
{
    return encode(scaled(read(path), maximumSize));
}
