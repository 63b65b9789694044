#pragma once

#include <QString>
#include <chrono>

namespace tavlin::devdiscovery {

// The development discovery service's link to an account: signs in to the API with the e-mail and
// password it was given, or renews the refresh token it kept from an earlier run, and keeps the newest
// refresh token in a file only its owner may read. Neither the password nor a token is ever printed.
class DevDiscoverySignIn {
public:
    static constexpr const char* TokenFileName = "refresh-token.json";

    // The data folder is created (owner-only) when missing.
    explicit DevDiscoverySignIn(QString dataFolder);

    // Renews the kept token for this API and e-mail, else signs in with the password (when one is
    // given). Answers whether the service now holds a session; `note` says why not.
    bool Authorize(const QString& apiBase, const QString& email, const QString& password,
                   std::chrono::milliseconds timeLimit, QString& note);

    QString TokenFilePath() const;

private:
    void Keep(const QString& apiBase, const QString& email, const QString& refreshToken);

    QString dataFolder_;
};

}  // namespace tavlin::devdiscovery
