/*
 * Answers two GET routes over state held in the object: a JSON version body and, when a feed
 * folder was given, the raw files of that folder. Both handlers capture this, so the object must
 * outlive the server's use of them. The two version strings can be replaced at run time and are
 * read and written under the mutex, while the folder is set once at construction and read without
 * it.
 */
#include "devserver/routes/VersionRoutes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "api_contracts/market/VersionInfoDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "devserver/http/HttpServer.h"

namespace tavlin::devserver {

VersionRoutes::VersionRoutes(HttpServer& server, std::string minimumClient, std::optional<std::string> latestClient,
                             QString feedFolder)
    : minimumClient_(std::move(minimumClient)),
      latestClient_(std::move(latestClient)),
      feedFolder_(std::move(feedFolder)) {
    server.Route("GET", "/api/version").Respond([this](const RecordedRequest&) {
        const std::string text = ApiJsonContext::Write(VersionInfoDto("dev", MinimumClient(), LatestClient(), {}));
        return ScriptedResponse::Json(QByteArray::fromStdString(text));
    });
    // With an empty folder the update route is not registered at all.
    if (feedFolder_.isEmpty()) return;
    server.Route("GET", "/updates/{file}").Respond([this](const RecordedRequest& request) {
        // The last path segment is cut off before percent-decoding, so an encoded slash (%2F) ends
        // up inside the name, where the check below refuses it.
        const QString name =
            QString::fromUtf8(QByteArray::fromPercentEncoding(request.Path.mid(request.Path.lastIndexOf('/') + 1)));
        if (!IsFeedFileName(name)) return ScriptedResponse::Error(404, "Not found");
        QFile file(QDir(feedFolder_).filePath(name));
        // A directory can have a plain name too, hence the isFile test before opening.
        if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
            return ScriptedResponse::Error(404, "Not found");
        ScriptedResponse response;
        response.Body = file.readAll();
        response.ContentType = name.endsWith(".json") ? "application/json" : "application/octet-stream";
        return response;
    });
}

void VersionRoutes::SetClientVersions(std::string minimumClient, std::optional<std::string> latestClient) {
    const std::lock_guard lock(mutex_);
    minimumClient_ = std::move(minimumClient);
    latestClient_ = std::move(latestClient);
}

std::string VersionRoutes::MinimumClient() const {
    const std::lock_guard lock(mutex_);
    return minimumClient_;
}

std::optional<std::string> VersionRoutes::LatestClient() const {
    const std::lock_guard lock(mutex_);
    return latestClient_;
}

bool VersionRoutes::IsFeedFileName(const QString& name) {
    // The first character may not be a dot: "release.json" passes and ".hidden" fails. "a..b" fits
    // the pattern and is refused by the second test.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_+-][A-Za-z0-9._+-]*$"));
    return plain.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

}  // namespace tavlin::devserver
