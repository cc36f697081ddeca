#pragma once

#include <QByteArray>

// One message of the link: its type and its payload, fixed when made.
class BFPacket {
public:
    BFPacket(quint32 packetType, QByteArray packetInformation)
        : mPacketType(packetType), mPacketInformation(std::move(packetInformation))
    {
    }

    quint32 packetType() const { return mPacketType; }
    const QByteArray &packetInformation() const { return mPacketInformation; }

private:
    quint32 mPacketType;
    QByteArray mPacketInformation;
};
