/*
 * Holds one signed release in memory and offers it over HTTP routes or as files in a folder.
 * Publish builds the release text, signs it and stores both with the package; the setters then
 * replace single parts without signing again. The data sits in a State shared with the route
 * handlers, which read it under its mutex at each request. The destructor only marks that State as
 * no longer live, so handlers left on the server answer 404.
 */
#include "testserver/UpdateFeedRoutes.h"

#include <sodium.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <mutex>
#include <stdexcept>

#include "testserver/TestServer.h"

namespace tavlin::testing {

// The mutex guards the live flag and the published files. The two keys are written once, in the
// constructor, and read without it.
struct UpdateFeedRoutes::State {
    mutable std::mutex mutex;
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES] = {};
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES] = {};
    bool live = true;
    QString packageFile;
    QByteArray package;
    QByteArray releaseFile;
    // Nothing here means an unsigned feed; an empty text is a signature file that exists but has
    // no content.
    std::optional<QByteArray> signatureFile;

    // Runs when the last owner lets go, which may be a route handler rather than the
    // UpdateFeedRoutes object.
    ~State() { sodium_memzero(secretKey, sizeof secretKey); }
};

UpdateFeedRoutes::UpdateFeedRoutes() : state_(std::make_shared<State>()) {
    // libsodium must be initialised before the key pair is made. It returns 1 if that was done
    // before, so only a negative result is an error.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised.");
    crypto_sign_keypair(state_->publicKey, state_->secretKey);
}

UpdateFeedRoutes::~UpdateFeedRoutes() {
    std::lock_guard lock(state_->mutex);
    state_->live = false;
}

QByteArray UpdateFeedRoutes::PublicKey() const {
    return QByteArray(reinterpret_cast<const char*>(state_->publicKey), crypto_sign_PUBLICKEYBYTES);
}

// The signature is detached: 64 raw bytes, which become 88 base64 characters plus a newline.
QByteArray UpdateFeedRoutes::Sign(const QByteArray& message) const {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()), state_->secretKey);
    return QByteArray(reinterpret_cast<const char*>(signature), crypto_sign_BYTES).toBase64() + "\n";
}

QByteArray UpdateFeedRoutes::ReleaseJson(const Release& release) {
    const QByteArray sha = QCryptographicHash::hash(release.Package, QCryptographicHash::Sha256).toHex();
    QByteArray notes = release.Notes.toUtf8();
    // Backslashes must be doubled first. If quotes came first, the backslash added before each of
    // them would be doubled too and the quote would end the string early.
    notes.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n").replace('\t', "\\t");
    return "{\"Version\":\"" + release.Version.toUtf8() + "\",\"Notes\":\"" + notes + "\",\"Package\":{\"File\":\"" +
           release.PackageFile.toUtf8() + "\",\"Sha256\":\"" + sha +
           "\",\"Size\":" + QByteArray::number(release.Package.size()) + "}}\n";
}

// The text is built once, and those same bytes are both signed and stored; building it anew for
// either could break the signature. All four fields change under one lock, so no request sees half
// of an update.
void UpdateFeedRoutes::Publish(const Release& release) {
    const QByteArray text = ReleaseJson(release);
    const QByteArray signature = Sign(text);
    std::lock_guard lock(state_->mutex);
    state_->packageFile = release.PackageFile;
    state_->package = release.Package;
    state_->releaseFile = text;
    state_->signatureFile = signature;
}

// Leaves the signature as it was, so it no longer fits a changed text unless a new one is made
// with Sign and set too. An empty text makes release.json answer 404.
void UpdateFeedRoutes::SetReleaseFile(QByteArray text) {
    std::lock_guard lock(state_->mutex);
    state_->releaseFile = std::move(text);
}

void UpdateFeedRoutes::SetSignatureFile(std::optional<QByteArray> text) {
    std::lock_guard lock(state_->mutex);
    state_->signatureFile = std::move(text);
}

QByteArray UpdateFeedRoutes::ReleaseFile() const {
    std::lock_guard lock(state_->mutex);
    return state_->releaseFile;
}

std::optional<QByteArray> UpdateFeedRoutes::SignatureFile() const {
    std::lock_guard lock(state_->mutex);
    return state_->signatureFile;
}

void UpdateFeedRoutes::Serve(TestServer& server, const QByteArray& prefix) const {
    // The handlers hold the shared State and not this object, which may be destroyed before the
    // server is.
    const std::shared_ptr<State> state = state_;
    const auto notFound = [] { return ScriptedResponse::Error(404, "Not found"); };
    // The newest route that matches answers: the package's catch-all goes first.
    server.Route("GET", prefix + "/{file}").Respond([state, notFound, prefix](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        // The file name is compared at request time, so after Publish with another PackageFile the
        // old address answers 404 without a new call to Serve.
        if (!state->live || state->packageFile.isEmpty() || request.Path != prefix + "/" + state->packageFile.toUtf8())
            return notFound();
        // Json() serves only to carry the bytes; the content type is then replaced.
        ScriptedResponse response = ScriptedResponse::Json(state->package);
        response.ContentType = "application/gzip";
        return response;
    });
    server.Route("GET", prefix + "/release.json").Respond([state, notFound](const RecordedRequest&) {
        std::lock_guard lock(state->mutex);
        if (!state->live || state->releaseFile.isEmpty()) return notFound();
        return ScriptedResponse::Json(state->releaseFile);
    });
    server.Route("GET", prefix + "/release.json.sig").Respond([state, notFound](const RecordedRequest&) {
        std::lock_guard lock(state->mutex);
        // Tests whether a signature is set, not whether it has text, so an empty one is served
        // with status 200.
        if (!state->live || !state->signatureFile) return notFound();
        ScriptedResponse response = ScriptedResponse::Json(*state->signatureFile);
        response.ContentType = "text/plain; charset=us-ascii";
        return response;
    });
}

void UpdateFeedRoutes::WriteTo(const QString& folder) const {
    std::lock_guard lock(state_->mutex);
    QDir().mkpath(folder);
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(QDir(folder).filePath(name));
        // A short write counts as a failure too, so a full disk doesn't leave a cut-off file
        // unnoticed.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            throw std::runtime_error("The feed file " + name.toStdString() + " could not be written.");
        }
    };
    write(QStringLiteral("release.json"), state_->releaseFile);
    // An earlier signature is removed first; otherwise a feed that is now unsigned would keep the
    // old file in the folder.
    QFile::remove(QDir(folder).filePath(QStringLiteral("release.json.sig")));
    if (state_->signatureFile) write(QStringLiteral("release.json.sig"), *state_->signatureFile);
    if (!state_->packageFile.isEmpty()) write(state_->packageFile, state_->package);
}

}  // namespace tavlin::testing
