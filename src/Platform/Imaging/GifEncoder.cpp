#include "Platform/Imaging/GifEncoder.h"

#include "Platform/Imaging/ColorQuantizer.h"
#include "Platform/Imaging/ImageTypes.h"

#include <gif_lib.h>

namespace platform {

namespace {

int appendToByteArray(GifFileType *gif, const GifByteType *bytes, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(bytes), length);
    return length;
}

Error gifError(int code)
{
    const char *text = GifErrorString(code);
    return Error::withDescription(kImageErrorDomain, ImageErrorCannotEncode,
                                  QStringLiteral("The GIF image cannot be encoded: %1.")
                                      .arg(text ? QString::fromLatin1(text) : QString::number(code)));
}

} // namespace

QByteArray encodeGif(const QImage &image, Error *error)
{
    if (image.isNull() || image.width() > 0xffff || image.height() > 0xffff) {
        if (error)
            *error = Error::withDescription(kImageErrorDomain, ImageErrorCannotEncode,
                                            QStringLiteral("The image is empty or too large for GIF."));
        return {};
    }
    IndexedImage indexed = quantizeImage(image, 256);
    // The colour table holds a power of two of entries.
    int tableSize = 2;
    while (tableSize < indexed.palette.size())
        tableSize *= 2;
    std::vector<GifColorType> colors(size_t(tableSize), GifColorType{0, 0, 0});
    for (int i = 0; i < indexed.palette.size(); ++i)
        colors[size_t(i)] =
            GifColorType{GifByteType(qRed(indexed.palette[i])), GifByteType(qGreen(indexed.palette[i])),
                         GifByteType(qBlue(indexed.palette[i]))};

    QByteArray out;
    int code = 0;
    GifFileType *gif = EGifOpen(&out, appendToByteArray, &code);
    if (!gif) {
        if (error)
            *error = gifError(code);
        return {};
    }
    ColorMapObject *map = GifMakeMapObject(tableSize, colors.data());
    bool ok = map != nullptr;
    if (ok && indexed.transparentIndex >= 0) {
        EGifSetGifVersion(gif, true);
    }
    ok = ok && EGifPutScreenDesc(gif, indexed.width, indexed.height, 8, 0, map) == GIF_OK;
    if (ok && indexed.transparentIndex >= 0) {
        // Graphics control: transparency on, no delay, the transparent index.
        const GifByteType control[4] = {0x01, 0, 0, GifByteType(indexed.transparentIndex)};
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, indexed.width, indexed.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < indexed.height; ++y)
        ok = EGifPutLine(gif, indexed.indices.data() + size_t(y) * size_t(indexed.width), indexed.width) ==
             GIF_OK;
    if (!ok)
        code = gif->Error;
    int closeCode = 0;
    if (EGifCloseFile(gif, &closeCode) != GIF_OK && ok) {
        ok = false;
        code = closeCode;
    }
    GifFreeMapObject(map);
    if (!ok) {
        if (error)
            *error = gifError(code);
        return {};
    }
    return out;
}

} // namespace platform
