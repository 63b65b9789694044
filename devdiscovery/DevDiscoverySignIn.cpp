/*
 * Gets the service an account session and remembers it between starts. Authorize first trades the
 * kept refresh token for a new one and falls back to e-mail and password; either success goes
 * through Keep, which replaces the token file. Both requests use Post, which blocks the caller
 * until an answer or the time limit.
 */
#include "devdiscovery/DevDiscoverySignIn.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

namespace tavlin::devdiscovery {

namespace {

constexpr QFileDevice::Permissions OwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Body is an empty object when the reply was not a JSON object, so looking up a field then gives
// empty text.
struct Answer {
    int Status = 0;
    QJsonObject Body;
};

// One JSON POST to the API, waited for here; no answer within the limit is status 0.
Answer Post(const QString& apiBase, const QString& path, const QJsonObject& body, std::chrono::milliseconds limit) {
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QUrl url(apiBase);
    url.setPath(path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Aborting also emits finished, so a timeout leaves the loop the same way an answer does.
    QObject::connect(&timer, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(limit);
    // A quit that comes before exec has no effect, so a reply that is already finished must not
    // enter the loop.
    if (!reply->isFinished()) loop.exec();
    Answer answer;
    answer.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.Body = QJsonDocument::fromJson(reply->readAll()).object();
    return answer;
}

QString ErrorOf(const Answer& answer) {
    if (answer.Status == 0) return QStringLiteral("the API did not answer");
    const QString text = answer.Body.value("error").toString();
    return text.isEmpty() ? QStringLiteral("the API answered %1").arg(answer.Status) : text;
}

}  // namespace

DevDiscoverySignIn::DevDiscoverySignIn(QString dataFolder) : dataFolder_(std::move(dataFolder)) {
    QDir().mkpath(dataFolder_);
    // Runs at each start, so an existing folder is narrowed too; the owner needs the execute bit
    // to reach files inside.
    QFile::setPermissions(dataFolder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString DevDiscoverySignIn::TokenFilePath() const { return QDir(dataFolder_).filePath(TokenFileName); }

void DevDiscoverySignIn::Keep(const QString& apiBase, const QString& email, const QString& refreshToken) {
    QJsonObject kept;
    kept.insert("api", apiBase);
    kept.insert("email", email);
    kept.insert("refreshToken", refreshToken);
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves the
    // earlier token file in place. Failure is not reported: Authorize still succeeds, but the new
    // token is not there for the next start.
    QSaveFile file(TokenFilePath());
    if (!file.open(QIODevice::WriteOnly)) return;
    file.setPermissions(OwnerOnlyFile);  // before the token goes in
    file.write(QJsonDocument(kept).toJson(QJsonDocument::Compact));
    if (file.commit()) QFile::setPermissions(TokenFilePath(), OwnerOnlyFile);
}

bool DevDiscoverySignIn::Authorize(const QString& apiBase, const QString& email, const QString& password,
                                   std::chrono::milliseconds timeLimit, QString& note) {
    if (apiBase.isEmpty() || email.isEmpty()) {
        note = QStringLiteral("TAVLIN_API and TAVLIN_EMAIL are needed to sign in");
        return false;
    }
    QFile file(TokenFilePath());
    std::optional<QString> kept;
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
        // A token kept for another API or e-mail is ignored, never sent to this one.
        if (saved.value("api").toString() == apiBase && saved.value("email").toString() == email &&
            !saved.value("refreshToken").toString().isEmpty()) {
            kept = saved.value("refreshToken").toString();
        }
        file.close();
    }
    if (kept) {
        QJsonObject body;
        body.insert("refreshToken", *kept);
        const Answer renewed = Post(apiBase, QStringLiteral("/api/auth/refresh"), body, timeLimit);
        const QString token = renewed.Body.value("refreshToken").toString();
        // The answer carries the next refresh token, which must replace the one just used.
        if (renewed.Status == 200 && !token.isEmpty()) {
            Keep(apiBase, email, token);
            return true;
        }
        note = ErrorOf(renewed);
        // Other failures, such as status 0 or 500, leave the file so that a later start can try
        // the token again.
        if (renewed.Status == 401) QFile::remove(TokenFilePath());  // refused for good
    }
    if (password.isEmpty()) {
        // With a kept token, note already says why the renewal failed, and that reason stands.
        if (!kept) note = QStringLiteral("no password was given and no session is kept");
        return false;
    }
    QJsonObject body;
    body.insert("email", email);
    body.insert("password", password);
    const Answer signedIn = Post(apiBase, QStringLiteral("/api/auth/login"), body, timeLimit);
    const QString token = signedIn.Body.value("refreshToken").toString();
    if (signedIn.Status == 200 && !token.isEmpty()) {
        Keep(apiBase, email, token);
        return true;
    }
    // A 200 without a refresh token means the password was accepted but no session was given.
    note =
        signedIn.Status == 200 ? QStringLiteral("the account needs attention in the program first") : ErrorOf(signedIn);
    return false;
}

}  // namespace tavlin::devdiscovery
