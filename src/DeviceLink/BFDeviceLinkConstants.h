#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What crosses the network between the computer and the phone: the advertised service, the context line
// the phone opens with and the framed messages that follow.
inline const QString kServiceName = QStringLiteral("_ravik._tcp");
inline const QString kServiceDomain = QStringLiteral("local");
inline const QString kServiceNameSeperator = QStringLiteral("-");
inline const QString kSupportedVersion = QStringLiteral("sup");
inline const QString kDeviceLinkVersion = QStringLiteral("1.0");
constexpr char kContextInfoDelimeter = '\n';
constexpr qsizetype kPacketSize = 2048;
constexpr int kNumberOfMessageComponents = 3;
inline const QString kConnectionAccepted = QStringLiteral("Accepted");
inline const QString kConnectionRejected = QStringLiteral("Rejected");
inline const QString kDisconnectInfo = QStringLiteral("Disconnect");

enum BFPacketType : quint32 {
    BFPacketTypeImage = 0,
    BFPacketTypeContextInfo = 3,
    BFPacketTypeFileName = 4,
    BFPacketTypeFileData = 5,
    BFPacketTypeAcceptInfo = 6,
    BFPacketTypeDisconnectInfo = 7,
};

enum BFSessionType : qint32 { BFSessionTypeAdvertiser = 0, BFSessionTypeBrowser = 1 };

// Whatever a peer sends is bounded: a longer context line or payload ends the connection.
constexpr qsizetype kMaxContextInfoLength = 300;
constexpr int kContextInfoTimeOutMs = 10000;
constexpr quint32 kMaxControlPayload = 4 * 1024;
constexpr quint32 kMaxImagePayload = 64 * 1024 * 1024;
constexpr quint32 kMaxGenericPayload = 1024 * 1024;

namespace BFDeviceLink {

struct ServiceNameFields {
    QString version;
    QString supportedVersion;
    QString peerId;
};

struct ContextInfo {
    QString version;
    QString peerId; // empty when the line names no peer
    bool compatible = false;
};

// "1.0-sup-My Mac": the version, the supported-version field and the peer id, which may itself hold "-".
QString serviceNameFor(const QString &version, const QString &peerId);
std::optional<ServiceNameFields> readServiceName(const QString &name);

// The leading decimal digits of a version as a number; 0 when there are none.
int integerVersion(const QString &version);
// "<version>-<peer id>" in UTF-8; a peer whose version is below 1, or a line that is not UTF-8 or has no
// "-", is incompatible.
ContextInfo readContextInfo(const QByteArray &line);
QByteArray contextInfoLine(const QString &version, const QString &peerId);

// The type and length fields of a frame, both 32-bit little-endian.
QByteArray frameHeader(quint32 type, quint32 length);
// The longest payload a receiver takes for a message of the type.
quint64 maximumPayload(quint32 type);

} // namespace BFDeviceLink
