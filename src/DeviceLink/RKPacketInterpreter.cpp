/*
 * Decodes image packets in two steps, archive to bytes and bytes to picture, and hands the result
 * to the delegate before interpretPacket returns; a failure in either step gives a null image,
 * which goes no further.
 */
#include "DeviceLink/RKPacketInterpreter.h"

#include "DeviceLink/BFDeviceLinkConstants.h"
#include "DeviceLink/BFDeviceLinkLogging.h"
#include "DeviceLink/BFPacket.h"
#include "Platform/Foundation/KeyedArchive.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// Pixels a received picture may decode into, whatever its file claims.
constexpr int kImageAllocationLimitMb = 256;

} // namespace

QImage RKPacketInterpreter::imageFromPayload(const QByteArray &payload)
{
    platform::Error error;
    const std::optional<QByteArray> data = platform::KeyedArchive::dataFromArchive(payload, &error);
    if (!data) {
        qCInfo(lcDeviceLink) << "dropped an image message:" << error.localizedDescription();
        return {};
    }
    QByteArray bytes = *data;
    // The buffer works on bytes itself, so bytes has to outlive the reader.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Beyond this limit read() gives a null image. The setting is static in QImageReader and so
    // applies to the program's other readers too.
    reader.setAllocationLimit(kImageAllocationLimitMb);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        qCInfo(lcDeviceLink) << "dropped an image message whose picture cannot be read:"
                             << reader.errorString();
    return image;
}

void RKPacketInterpreter::interpretPacket(const BFPacket &packet)
{
    if (packet.packetType() != BFPacketTypeImage)
        return;
    const QImage image = imageFromPayload(packet.packetInformation());
    if (!image.isNull() && mDelegate)
        mDelegate->handleImage(image);
}
