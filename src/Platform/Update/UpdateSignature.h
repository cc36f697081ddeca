#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Ed25519 signatures over downloaded updates. The public key is 32 bytes, a detached signature 64.
inline constexpr int kUpdatePublicKeyLength = 32;
inline constexpr int kUpdateSignatureLength = 64;

// Whether signature is a valid detached Ed25519 signature of message under publicKey; false for keys or
// signatures of the wrong length.
bool verifyDetachedSignature(const QByteArray &message, const QByteArray &signature,
                             const QByteArray &publicKey);

// A public key written as text (base64 or hexadecimal, blanks ignored); empty when it is neither or has the
// wrong length.
QByteArray publicKeyFromText(const QByteArray &text);

} // namespace platform
