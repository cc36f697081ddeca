#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>
#include <memory>

namespace platform {

// The program's PNG writer. Rows are filtered and deflated in blocks on all cores and joined into one
// zlib stream (each block deflated on its own, ended on a byte boundary, one IDAT chunk each), so a
// screen-sized picture is written in a fraction of the time one core needs; a private chunk after the
// data lists the blocks, so that the program reads its own pictures back on all cores too (PngBlocks). Opaque
// pictures are written as RGB, others as straight (not premultiplied) RGBA; resolution and text keys are
// kept.
class PngEncoder {
public:
    // The deflate level, chosen by measurement: on screen pictures level 1 gives files within a few
    // per cent of the default level's at a tenth of the time.
    static constexpr int kDefaultLevel = 1;

    // Takes the next bytes of the file; false stops the encoding.
    using Sink = std::function<bool(const char *data, qsizetype size)>;

    explicit PngEncoder(int level = kDefaultLevel, int threads = 0); // threads 0: one per core
    // Empty when the picture is null.
    QByteArray encode(const QImage &image) const;
    // The same bytes, handed out as they are made: each deflated block goes out while the later ones are
    // still being deflated, so writing the file overlaps the encoding. False for a null picture, a
    // failed deflate or a sink that refused; the sink may then have had part of the file. With earlier
    // (a draft, below), it takes what it can from it.
    class Draft;
    bool encode(const QImage &image, const Sink &sink, const Draft *earlier = nullptr) const;

    // A picture's encoding kept whole, so that the encoding of a later picture of the same size takes the
    // blocks whose rows (and the rows before them) are the same in both as they are: the bytes are those a
    // fresh encoding gives, the work only that of what changed. Only opaque pictures' drafts are taken.
    // Null for a null picture or a failed deflate; earlier, when given, is taken from as above.
    std::shared_ptr<const Draft> draft(const QImage &image, const Draft *earlier = nullptr) const;
    // The draft's blocks, and how many of them it took deflated as they were from the draft before it.
    static int blockCount(const Draft &draft);
    static int blocksTaken(const Draft &draft);

private:
    bool encodeBlocks(const QImage &image, const Sink &sink, const Draft *earlier,
                      std::shared_ptr<Draft> *keep) const;

    int mLevel;
    int mThreads;
};

} // namespace platform
