/*
 * Builds and reads the texts and headers the two ends exchange. Reading is tolerant of odd input:
 * what cannot be split or decoded comes back as an empty or incompatible result.
 */
#include "DeviceLink/BFDeviceLinkConstants.h"

#include <QStringConverter>
#include <QStringList>
#include <QtEndian>
#include <limits>

namespace BFDeviceLink {

QString serviceNameFor(const QString &version, const QString &peerId)
{
    return QStringList{version, kSupportedVersion, peerId}.join(kServiceNameSeperator);
}

std::optional<ServiceNameFields> readServiceName(const QString &name)
{
    const QStringList fields = name.split(kServiceNameSeperator);
    if (fields.size() < 3)
        return std::nullopt;
    // The fields after the second are joined again, so "1.0-sup-My-Mac" gives the peer id
    // "My-Mac". A version holding "-" would shift the fields.
    return ServiceNameFields{fields.at(0), fields.at(1), fields.mid(2).join(kServiceNameSeperator)};
}

// "12.5" gives 12 and "v2" gives 0.
int integerVersion(const QString &version)
{
    qint64 value = 0;
    for (const QChar c : version) {
        if (c < u'0' || c > u'9')
            break;
        // Capped at each digit, so the 64-bit value cannot overflow however long the text is.
        value = std::min<qint64>(value * 10 + (c.unicode() - u'0'), std::numeric_limits<int>::max());
    }
    return int(value);
}

ContextInfo readContextInfo(const QByteArray &line)
{
    ContextInfo info;
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(line);
    if (decoder.hasError())
        return info;
    // The first "-" divides the line: "1.0-My-Mac" gives version "1.0" and peer id "My-Mac".
    const qsizetype separator = text.indexOf(kServiceNameSeperator);
    if (separator < 0)
        return info;
    info.version = text.left(separator);
    info.peerId = text.mid(separator + 1);
    info.compatible = integerVersion(info.version) >= 1;
    return info;
}

QByteArray contextInfoLine(const QString &version, const QString &peerId)
{
    return (version + kServiceNameSeperator + peerId).toUtf8() + kContextInfoDelimeter;
}

// Type 3 with length 10 becomes the bytes 03 00 00 00 0A 00 00 00.
QByteArray frameHeader(quint32 type, quint32 length)
{
    QByteArray header(8, '\0');
    qToLittleEndian(type, header.data());
    qToLittleEndian(length, header.data() + 4);
    return header;
}

quint64 maximumPayload(quint32 type)
{
    switch (type) {
    case BFPacketTypeImage:
        return kMaxImagePayload;
    case BFPacketTypeFileData:
        // The largest length the header can state, so file data has no tighter bound.
        return std::numeric_limits<quint32>::max();
    case BFPacketTypeFileName:
    case BFPacketTypeAcceptInfo:
    case BFPacketTypeDisconnectInfo:
        return kMaxControlPayload;
    // Covers context info and types not known here.
    default:
        return kMaxGenericPayload;
    }
}

} // namespace BFDeviceLink
