#pragma once

#include <QString>
#include <mutex>
#include <optional>
#include <string>

namespace tavlin::devserver {

class HttpServer;

// GET /api/version with the oldest and newest client versions the server names, changeable while it
// runs, and, when a feed folder is given, GET /updates/<file> answering the files of that folder (an
// update feed as the release pipeline publishes one: release.json, its signature and the package). Only
// plain file names of the folder itself are served.
class VersionRoutes {
public:
    VersionRoutes(HttpServer& server, std::string minimumClient, std::optional<std::string> latestClient,
                  QString feedFolder);

    void SetClientVersions(std::string minimumClient, std::optional<std::string> latestClient);
    std::string MinimumClient() const;
    std::optional<std::string> LatestClient() const;

    // Whether the name is one the feed route serves: no folders, no hidden files.
    static bool IsFeedFileName(const QString& name);

private:
    mutable std::mutex mutex_;
    std::string minimumClient_;
    std::optional<std::string> latestClient_;
    QString feedFolder_;
};

}  // namespace tavlin::devserver
