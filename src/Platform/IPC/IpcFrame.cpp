/*
 * Turns messages into length-prefixed frames and cuts such frames back out of a byte stream.
 * Encoding collects the body as pieces behind an empty header and fills in the length last.
 * Reading is a state machine, header first and body second, whose progress lives in the reader, so
 * a call that runs out of bytes resumes where it stopped. The device and the descriptor reader
 * share that machine and differ only in how they fetch bytes. Descriptors that arrive with the
 * bytes belong to the reader until takeDescriptors hands them on.
 */
#include "Platform/IPC/IpcFrame.h"

#include "Platform/IPC/IpcValue.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

QList<QByteArray> ipcframe::encodePieces(const QVariant &message, qint64 maximumSize, QString *error,
                                         IpcSharedMemories *shared)
{
    QList<QByteArray> pieces{QByteArray(kHeaderSize, '\0')};
    // The caller's list may already hold entries, so only those added by this message count
    // against the limit.
    const qsizetype sharedBefore = shared ? shared->size() : 0;
    if (!ipcvalue::encodePieces(message, pieces, error, shared))
        return {};
    if (shared && shared->size() - sharedBefore > kMostDescriptors) {
        shared->resize(sharedBefore);
        if (error)
            *error = QStringLiteral("a message shares more memory than the link carries at once");
        return {};
    }
    // Starting below zero leaves the header out of the sum: pieces of 4, 10 and 20 bytes give -4 +
    // 34 = 30, the body length the reader expects.
    qint64 length = -kHeaderSize;
    for (const QByteArray &piece : std::as_const(pieces))
        length += piece.size();
    if (length > maximumSize) {
        if (error)
            *error = QStringLiteral("message of %1 bytes is longer than the link allows (%2)")
                         .arg(length)
                         .arg(maximumSize);
        return {};
    }
    qToBigEndian(quint32(length), pieces.first().data());
    return pieces;
}

// A framed message has at least its four header bytes, so an empty result can only mean failure.
QByteArray ipcframe::encode(const QVariant &message, qint64 maximumSize, QString *error)
{
    const QList<QByteArray> pieces = encodePieces(message, maximumSize, error);
    QByteArray frame;
    for (const QByteArray &piece : pieces)
        frame.append(piece);
    return frame;
}

namespace {
constexpr qint64 kFirstBodyBuffer = 64 * 1024;

// A fresh buffer of many megabytes costs a page fault (and a cleared page) for every 4 KiB the socket
// fills; in large pages, where the system has them, the faults are few.
void adviseLargePages(QByteArray &buffer)
{
    constexpr quintptr kLargePage = 2 * 1024 * 1024;
    if (buffer.size() < qsizetype(4 * kLargePage))
        return;
    // The start is rounded up and the end down, so that only whole large pages inside the buffer
    // are advised. For 8 MiB starting at address 3 MiB the range runs from 4 to 10 MiB. The call
    // is a hint, so its result does not matter.
    const quintptr start = (quintptr(buffer.data()) + kLargePage - 1) & ~(kLargePage - 1);
    const quintptr end = (quintptr(buffer.data()) + quintptr(buffer.size())) & ~(kLargePage - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void *>(start), size_t(end - start), MADV_HUGEPAGE);
}
} // namespace

template <typename Read> IpcFrameReader::Status IpcFrameReader::readWith(Read read, QByteArray &body)
{
    while (true) {
        if (!mHaveLength) {
            const qint64 got = read(mHeader + mHeaderFill, ipcframe::kHeaderSize - mHeaderFill);
            if (got < 0)
                return Status::Closed;
            if (got == 0)
                return Status::NeedMore;
            mHeaderFill += got;
            // The header may come in parts: after 1 byte the fill is 1 and the next read asks for
            // the other 3.
            if (mHeaderFill < ipcframe::kHeaderSize)
                continue;
            const qint64 length = qFromBigEndian<quint32>(mHeader);
            if (length > mMaximumSize)
                return Status::Oversized;
            mHaveLength = true;
            mLength = length;
            // A header alone reserves little: the buffer grows with the bytes that arrive, so a peer that
            // announces a quarter of a gigabyte and sends nothing costs nothing.
            mBody = QByteArray(std::min(length, kFirstBodyBuffer), Qt::Uninitialized);
            mBodyFill = 0;
        }
        // A length of 0 skips this loop and yields a frame with an empty body.
        while (mBodyFill < mLength) {
            if (mBodyFill == mBody.size()) {
                // The buffer doubles only once it is full, up to the announced length: a body of
                // 200 KiB goes through 64, 128 and 200 KiB. Resizing may move the bytes, so the
                // read address is worked out afresh for every read.
                mBody.resize(std::min(mLength, mBody.size() * 2));
                adviseLargePages(mBody);
            }
            // Asks for no more than this frame still lacks, so the bytes of the next frame stay in
            // the source.
            const qint64 got = read(mBody.data() + mBodyFill, mBody.size() - mBodyFill);
            if (got < 0)
                return Status::Closed;
            if (got == 0)
                return Status::NeedMore;
            mBodyFill += got;
        }
        body = std::move(mBody);
        // Everything but the descriptors goes back to the start state, so that the next call
        // begins with a new header.
        mBody = QByteArray();
        mHaveLength = false;
        mHeaderFill = 0;
        mBodyFill = 0;
        mLength = 0;
        return Status::Frame;
    }
}

IpcFrameReader::Status IpcFrameReader::readFrom(QIODevice *device, QByteArray &body)
{
    // A device has no end of its own here: what it does not have yet may come.
    return readWith(
        [device](char *buffer, qint64 length) { return std::max<qint64>(device->read(buffer, length), 0); },
        body);
}

IpcFrameReader::Status IpcFrameReader::readFromDescriptor(int descriptor, QByteArray &body)
{
    return readWith(
        [this, descriptor](char *buffer, qint64 length) -> qint64 {
            // Room for the most descriptors one frame may bring; if more come in one read the
            // kernel sets MSG_CTRUNC, which is treated as a failure below.
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * ipcframe::kMostDescriptors)];
            while (true) {
                iovec piece{buffer, size_t(length)};
                // Built anew for each attempt, because recvmsg writes the received control length
                // and flags back into it.
                msghdr message{};
                message.msg_iov = &piece;
                message.msg_iovlen = 1;
                message.msg_control = control;
                message.msg_controllen = sizeof(control);
                const ssize_t got = ::recvmsg(descriptor, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
                if (got < 0 && errno == EINTR)
                    continue;
                // Descriptors are the frame's from here on, even when the bytes say the peer has gone.
                bool tooMany = (message.msg_flags & MSG_CTRUNC) != 0;
                for (cmsghdr *header = got >= 0 ? CMSG_FIRSTHDR(&message) : nullptr; header;
                     header = CMSG_NXTHDR(&message, header)) {
                    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                        continue;
                    // The control length counts its own header too, so that is taken off first:
                    // two descriptors leave 8 bytes, and 8 / 4 gives 2.
                    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                    for (size_t index = 0; index < count; ++index) {
                        int received = -1;
                        std::memcpy(&received, CMSG_DATA(header) + index * sizeof(int), sizeof(int));
                        mDescriptors.push_back(received);
                    }
                }
                // The list grows over all reads of a frame, and descriptors not taken after one
                // frame count towards the next. Those already stored stay in the list, so the
                // destructor closes them.
                if (tooMany || mDescriptors.size() > size_t(ipcframe::kMostDescriptors))
                    return -1;
                if (got > 0)
                    return got;
                // For a stream socket 0 bytes means the peer has ended, while readWith takes 0 as
                // none yet, so the two are translated here.
                if (got == 0)
                    return -1;
                return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
            }
        },
        body);
}

IpcFrameReader &IpcFrameReader::operator=(IpcFrameReader &&other) noexcept
{
    if (this == &other)
        return *this;
    for (const int descriptor : mDescriptors)
        ::close(descriptor);
    mMaximumSize = other.mMaximumSize;
    std::memcpy(mHeader, other.mHeader, sizeof(mHeader));
    mHeaderFill = other.mHeaderFill;
    mBodyFill = other.mBodyFill;
    mLength = other.mLength;
    mHaveLength = other.mHaveLength;
    mBody = std::move(other.mBody);
    // The exchange empties the other reader's list, so each descriptor keeps a single owner and is
    // closed once.
    mDescriptors = std::exchange(other.mDescriptors, {});
    return *this;
}

IpcFrameReader::~IpcFrameReader()
{
    for (const int descriptor : mDescriptors)
        ::close(descriptor);
}

} // namespace platform
