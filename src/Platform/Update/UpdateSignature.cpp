/*
 * Checks Ed25519 signatures with libsodium and reads the public keys they are checked against from
 * text. Every doubtful case ends in a refusal: verification returns false, and key parsing returns
 * an empty array, which the length check then rejects.
 */
#include "Platform/Update/UpdateSignature.h"

#include <sodium.h>

namespace platform {

namespace {

bool sodiumReady()
{
    // Initialised once, on first use; sodium_init returns 1 when the library was already set up
    // and -1 on failure, and a failure is remembered.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

bool verifyDetachedSignature(const QByteArray &message, const QByteArray &signature,
                             const QByteArray &publicKey)
{
    static_assert(crypto_sign_PUBLICKEYBYTES == kUpdatePublicKeyLength &&
                  crypto_sign_BYTES == kUpdateSignatureLength);
    // The library reads fixed lengths through bare pointers, so the sizes must be checked before
    // the call.
    if (!sodiumReady() || signature.size() != kUpdateSignatureLength ||
        publicKey.size() != kUpdatePublicKeyLength)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

QByteArray publicKeyFromText(const QByteArray &text)
{
    QByteArray compact = text;
    compact.replace(' ', "").replace('\n', "").replace('\r', "").replace('\t', "");
    if (compact.size() == 2 * kUpdatePublicKeyLength) {
        // fromHex skips characters that are not hexadecimal, so only a round trip to the same text
        // proves that all 64 were digits.
        const QByteArray key = QByteArray::fromHex(compact);
        if (key.size() == kUpdatePublicKeyLength && key.toHex() == compact.toLower())
            return key;
    }
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() == kUpdatePublicKeyLength)
        return decoded.decoded;
    return {};
}

} // namespace platform
