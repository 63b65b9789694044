#pragma once

#include <QByteArray>
#include <string>

namespace tavlin {

// Who made an update: the feed's "release.json" travels with "release.json.sig" beside it, the base64
// text of an Ed25519 detached signature of the release file's exact bytes, made with the release key.
// The program holds only the public half, built in as a build setting (64 hexadecimal digits).
class UpdateSignature {
public:
    static constexpr qsizetype PublicKeyBytes = 32;
    static constexpr qsizetype SignatureBytes = 64;
    // The file beside a release description that holds its signature.
    static constexpr const char* Suffix = ".sig";

    // The release key built into this program; empty when the build names none, so that no feed
    // verifies and nothing is ever installed.
    static QByteArray BuiltInKey();

    // Whether the signature file's text is a valid signature of the message under the 32-byte key.
    static bool Verify(const QByteArray& message, const QByteArray& signatureText, const QByteArray& publicKey);
    // InvalidOperationError naming what was checked unless Verify holds.
    static void Require(const QByteArray& message, const QByteArray& signatureText, const QByteArray& publicKey,
                        const std::string& what);
};

}  // namespace tavlin
