#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include "Platform/IPC/IpcSharedMemory.h"

#include <utility>
#include <vector>

class QIODevice;

namespace platform {

// One message on the link: a 4-byte big-endian length followed by that many bytes of CBOR.
namespace ipcframe {
inline constexpr qint64 kHeaderSize = 4;
// Large enough for the captures of several big displays; a longer length is taken as a broken peer.
inline constexpr qint64 kDefaultMaximumSize = 256 * 1024 * 1024;

// The framed CBOR form of the message; empty (with the reason) when it holds a value the link does not
// carry or is longer than the maximum.
QByteArray encode(const QVariant &message, qint64 maximumSize = kDefaultMaximumSize,
                  QString *error = nullptr);
// The same frame as pieces to be written one after the other, large data left in the caller's own arrays;
// empty as above.
QList<QByteArray> encodePieces(const QVariant &message, qint64 maximumSize = kDefaultMaximumSize,
                               QString *error = nullptr, IpcSharedMemories *shared = nullptr);
// The most descriptors one frame may bring.
inline constexpr int kMostDescriptors = 16;
} // namespace ipcframe

// Cuts frames out of a stream of bytes, reading each frame's body straight into its own buffer.
class IpcFrameReader {
public:
    // Closed: the descriptor's peer has gone (or reading it failed).
    enum class Status { NeedMore, Frame, Oversized, Closed };

    explicit IpcFrameReader(qint64 maximumSize = ipcframe::kDefaultMaximumSize) : mMaximumSize(maximumSize) {}

    // Reads what the device has; Frame hands over one whole body (call again for the next one).
    Status readFrom(QIODevice *device, QByteArray &body);
    // The same from a non-blocking socket descriptor, read straight into the frame's buffer; descriptors
    // that come with the bytes are kept for the frame (more than a frame may bring close the link).
    Status readFromDescriptor(int descriptor, QByteArray &body);
    // The descriptors that came with the frame just read, now the caller's to close.
    std::vector<int> takeDescriptors() { return std::exchange(mDescriptors, {}); }

    IpcFrameReader(IpcFrameReader &&other) noexcept { *this = std::move(other); }
    IpcFrameReader &operator=(IpcFrameReader &&other) noexcept;
    IpcFrameReader(const IpcFrameReader &) = delete;
    IpcFrameReader &operator=(const IpcFrameReader &) = delete;
    ~IpcFrameReader();

    qint64 maximumSize() const { return mMaximumSize; }
    // The bytes held for the frame being read: what has arrived, not what its header announces.
    qint64 reservedBytes() const { return mBody.size(); }

private:
    // read(buffer, length) answers the bytes read, 0 for none yet, -1 for a closed source.
    template <typename Read> Status readWith(Read read, QByteArray &body);

    qint64 mMaximumSize;
    char mHeader[ipcframe::kHeaderSize] = {};
    qint64 mHeaderFill = 0;
    qint64 mBodyFill = 0;
    qint64 mLength = 0;
    bool mHaveLength = false;
    QByteArray mBody;
    std::vector<int> mDescriptors;
};

} // namespace platform
