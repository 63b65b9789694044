#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace tavlin::testing {

class TestServer;

// An update feed as the release pipeline publishes one, signed with a release key made for this run:
// "release.json", "release.json.sig" (the base64 text of the key's Ed25519 signature of the release
// file's exact bytes) and the package. Served on the loopback server under a path prefix, or written
// into a folder feed. The program under test is given PublicKey() in place of its built-in key.
//
//   UpdateFeedRoutes feed;
//   feed.Publish({"1.1.0", "Faster charts.", "tavlin-1.1.0.tar.gz", packageBytes});
//   feed.Serve(server);  // http://127.0.0.1:<port>/updates/release.json, ...
class UpdateFeedRoutes {
public:
    struct Release {
        QString Version;
        QString Notes;
        QString PackageFile;
        QByteArray Package;
    };

    UpdateFeedRoutes();
    ~UpdateFeedRoutes();
    UpdateFeedRoutes(const UpdateFeedRoutes&) = delete;
    UpdateFeedRoutes& operator=(const UpdateFeedRoutes&) = delete;

    // The 32-byte public half of this feed's release key.
    QByteArray PublicKey() const;
    // The signature file's text for the message, made with this feed's key.
    QByteArray Sign(const QByteArray& message) const;
    // The release file that describes the release (its package's SHA-256 and size included).
    static QByteArray ReleaseJson(const Release& release);

    // Publishes the release: its release file, the signature of it and the package.
    void Publish(const Release& release);
    // Replace what is served, for feeds that are not what they should be; a signature file of nothing
    // is not served at all (404), as on an unsigned feed.
    void SetReleaseFile(QByteArray text);
    void SetSignatureFile(std::optional<QByteArray> text);
    QByteArray ReleaseFile() const;
    std::optional<QByteArray> SignatureFile() const;

    // Answers GET <prefix>/release.json, <prefix>/release.json.sig and <prefix>/<package file> on the
    // server from what is published at the time of each request. The routes stay valid after this object
    // is gone (they then answer 404).
    void Serve(TestServer& server, const QByteArray& prefix = "/updates") const;
    // Writes the three files into the folder, for a feed that is a local folder.
    void WriteTo(const QString& folder) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tavlin::testing
