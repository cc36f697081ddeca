#include "Platform/IPC/IpcFrame.h"

#include "Platform/IPC/IpcValue.h"

#include <QIODevice>
#include <QtEndian>

namespace platform {

QByteArray ipcframe::encode(const QVariant &message, qint64 maximumSize, QString *error)
{
    QByteArray frame(kHeaderSize, '\0');
    if (!ipcvalue::encode(message, frame, error))
        return {};
    const qint64 length = frame.size() - kHeaderSize;
    if (length > maximumSize) {
        if (error)
            *error = QStringLiteral("message of %1 bytes is longer than the link allows (%2)")
                         .arg(length)
                         .arg(maximumSize);
        return {};
    }
    qToBigEndian(quint32(length), frame.data());
    return frame;
}

IpcFrameReader::Status IpcFrameReader::readFrom(QIODevice *device, QByteArray &body)
{
    while (true) {
        if (!mHaveLength) {
            const qint64 got = device->read(mHeader + mHeaderFill, ipcframe::kHeaderSize - mHeaderFill);
            if (got <= 0)
                return Status::NeedMore;
            mHeaderFill += got;
            if (mHeaderFill < ipcframe::kHeaderSize)
                continue;
            const qint64 length = qFromBigEndian<quint32>(mHeader);
            if (length > mMaximumSize)
                return Status::Oversized;
            mHaveLength = true;
            mBody = QByteArray(length, Qt::Uninitialized);
            mBodyFill = 0;
        }
        if (mBodyFill < mBody.size()) {
            const qint64 got = device->read(mBody.data() + mBodyFill, mBody.size() - mBodyFill);
            if (got <= 0)
                return Status::NeedMore;
            mBodyFill += got;
            if (mBodyFill < mBody.size())
                continue;
        }
        body = std::move(mBody);
        mBody = QByteArray();
        mHaveLength = false;
        mHeaderFill = 0;
        mBodyFill = 0;
        return Status::Frame;
    }
}

} // namespace platform
