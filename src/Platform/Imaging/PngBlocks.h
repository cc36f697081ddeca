#pragma once

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <functional>

namespace platform {

// The PNG files the program writes (PngEncoder) are read back on all cores: their data is deflated in
// blocks of whole rows, each on its own and in an IDAT chunk of its own, and a private chunk after the data
// ("rkIX": how many blocks, how many rows each) says so. Every other PNG, and one of ours that anything
// has changed, is read by Qt's reader as before.
class PngBlocks {
public:
    static constexpr const char kIndexChunk[5] = "rkIX";
    static constexpr int kIndexVersion = 1;

    // The picture, Format_RGB32 for an RGB file and Format_ARGB32 for RGBA, with its resolution and
    // text keys, as Qt's reader gives it; null when the file is not one the program wrote as it was
    // written: another chunk, a block that is not on its own, a checksum that does not match, a byte
    // missing. threads 0: one per core for a large picture, this thread alone for a small one.
    static QImage decode(const QByteArray &png, int threads = 0);

    // Calls work(0) ... work(count - 1) on up to threads threads (0: one per core), this one among them,
    // each taking the next index left, and returns when all are done.
    static void runOnCores(std::size_t count, int threads, const std::function<void(std::size_t)> &work);
};

} // namespace platform
