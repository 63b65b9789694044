/*
 * Checks Ed25519 signatures of release files with libsodium. BuiltInKey decodes the key set at
 * build time, Verify answers yes or no for a message, signature text and key, and Require calls
 * Verify and turns each kind of refusal into an exception with its own text.
 */
#include "desktop/updater/UpdateSignature.h"

#include <sodium.h>

#include "core/errors/Errors.h"

#ifndef TAVLIN_UPDATE_PUBLIC_KEY
#define TAVLIN_UPDATE_PUBLIC_KEY ""
#endif

namespace tavlin {

static_assert(UpdateSignature::PublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(UpdateSignature::SignatureBytes == crypto_sign_BYTES);

QByteArray UpdateSignature::BuiltInKey() {
    const QByteArray hex = QByteArrayLiteral(TAVLIN_UPDATE_PUBLIC_KEY).trimmed();
    const QByteArray key = QByteArray::fromHex(hex);
    // fromHex skips characters that are not hex digits, so both the text and the decoded bytes
    // must have the right length; otherwise the key is empty, which Verify refuses.
    return hex.size() == 2 * PublicKeyBytes && key.size() == PublicKeyBytes ? key : QByteArray();
}

bool UpdateSignature::Verify(const QByteArray& message, const QByteArray& signatureText, const QByteArray& publicKey) {
    // libsodium reads 32 bytes from the key pointer without knowing its length. The signature text
    // is capped at 256 characters before decoding; 64 bytes take 88 in base64.
    if (publicKey.size() != PublicKeyBytes || signatureText.size() > 4 * SignatureBytes) return false;
    const auto decoded =
        QByteArray::fromBase64Encoding(signatureText.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != SignatureBytes) return false;
    // Safe to call from any thread, any number of times.
    if (sodium_init() < 0) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(decoded.decoded.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

void UpdateSignature::Require(const QByteArray& message, const QByteArray& signatureText, const QByteArray& publicKey,
                              const std::string& what) {
    // Checked ahead of Verify, which answers false for a missing key and a bad signature alike.
    if (publicKey.size() != PublicKeyBytes) {
        throw InvalidOperationError("This build has no update key, so " + what + " cannot be verified.");
    }
    if (signatureText.isEmpty()) throw InvalidOperationError(what + " is not signed.");
    if (!Verify(message, signatureText, publicKey)) {
        throw InvalidOperationError(what + " does not carry a valid signature of the release key.");
    }
}

}  // namespace tavlin
