#pragma once

#include <QImage>

class BFPacket;

class RKPacketInterpreterDelegate {
public:
    virtual ~RKPacketInterpreterDelegate() = default;
    virtual void handleImage(const QImage &) {}
};

// Turns what the phone sends into pictures: an image message holds a keyed archive of one data object,
// and the data is a picture file. Everything else is dropped.
class RKPacketInterpreter {
public:
    void setDelegate(RKPacketInterpreterDelegate *delegate) { mDelegate = delegate; }
    void interpretPacket(const BFPacket &packet);

    // The picture in an image message's payload; null when it holds none that can be read.
    static QImage imageFromPayload(const QByteArray &payload);

private:
    RKPacketInterpreterDelegate *mDelegate = nullptr;
};
