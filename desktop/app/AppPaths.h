#pragma once

#include <QString>
#include <QUuid>
#include <string>

namespace tavlin {

// Where the application keeps its files, for one API base address and one application-data root.
// Every folder member creates its folder (and missing parents) on each call, and fails with the
// system's reason when it cannot.
class AppPaths {
public:
    AppPaths(QString dataRoot, std::string apiBase);

    // "Tavlin" in the platform's application-data location: the XDG data home on Linux
    // (~/.local/share unless XDG_DATA_HOME says otherwise), Library/Application Support on macOS.
    static QString DefaultDataRoot();

    // The API base with every "://", then ":", then "/" replaced by "_".
    static std::string HostSlug(const std::string& apiBase);

    const std::string& ApiBase() const { return apiBase_; }
    QString AppDataDir() const;
    QString LogsDir() const;
    QString SentryCacheDir() const;
    QString KeyValueDbPath() const;
    QString AccountDbPath(const QUuid& accountId) const;
    QString CandleStorePath() const;
    QString CoinIconDbPath() const;

private:
    static QString Ensure(const QString& folder);

    QString dataRoot_;
    std::string apiBase_;
};

}  // namespace tavlin
