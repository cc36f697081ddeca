#include "FuzzSupport.h"

#include "Platform/IPC/IpcFrame.h"
#include "Platform/IPC/IpcValue.h"

#include <QBuffer>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::startApplication();
    return 0;
}

// What a peer sends over the link: frames cut out of the stream, each body read as a value. A value that is
// read encodes again, and that encoding reads back to the same value (compared by its encoding, which keeps
// NaNs and float widths apart).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer device;
    device.setData(fuzzsupport::bytes(data, size));
    device.open(QIODevice::ReadOnly);
    platform::IpcFrameReader reader(1 << 20);
    QByteArray body;
    while (reader.readFrom(&device, body) == platform::IpcFrameReader::Status::Frame) {
        QVariant value;
        if (!platform::ipcvalue::decode(std::move(body), value))
            continue;
        const QByteArray frame = platform::ipcframe::encode(value, 1 << 24);
        fuzzsupport::check(!frame.isEmpty());
        QVariant again;
        fuzzsupport::check(platform::ipcvalue::decode(frame.mid(platform::ipcframe::kHeaderSize), again));
        fuzzsupport::check(platform::ipcframe::encode(again, 1 << 24) == frame);
    }
    return 0;
}
