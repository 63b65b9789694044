#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class QProcess;

namespace tavlin {

class DiscoveryServiceLog;

// What the launcher needs to know of this machine; tests put their own tool, port and folders in.
struct DiscoveryServiceSettings {
    static constexpr quint16 DefaultPort = 5099;
    static constexpr const char* ProjectFolderName = "Tavlin.Discovery.Service";
    static constexpr int MaxFoldersSearched = 8;

    // The developer tool, by its command name on the search path (or a path).
    QString ToolName = QStringLiteral("tavlin-devtool");
    // The project file's extension, dot included: "Tavlin.Discovery.Service" + this.
    QString ProjectFileExtension = QStringLiteral(".tavlinproj");
    quint16 Port = DefaultPort;
    // The folder the project is searched from; empty: the running program's folder.
    QString BaseFolder;
    // The program's application-data folder ("Tavlin"); empty: the platform's default. The log lives in
    // its folder "Discovery".
    QString DataRoot;
    // How long Stop waits for the service's process group to end after SIGTERM before SIGKILL.
    std::chrono::milliseconds StopGrace{3'000};
};

// Starts the local discovery service through the developer tool, captures its output to a private log
// file and stops it again. The child runs in a process group of its own, which Stop ends whole, and
// gets SIGTERM should this program die first. Nothing here kills by port and nothing runs a shell;
// neither the child's arguments nor its environment are ever written anywhere, and the password is
// blanked out of every captured line. Lives on the thread that made it (its output arrives there).
class DiscoveryServiceProcess {
public:
    static constexpr qint64 LogRollBytes = 10 * 1024 * 1024;

    explicit DiscoveryServiceProcess(DiscoveryServiceSettings settings = {});
    // Stops the child it started.
    ~DiscoveryServiceProcess();
    DiscoveryServiceProcess(const DiscoveryServiceProcess&) = delete;
    DiscoveryServiceProcess& operator=(const DiscoveryServiceProcess&) = delete;

    // Nothing when the tool was started, else a sentence for the user. Stops a child it still holds
    // first; starts nothing while another program listens on the service port. Does not wait for the
    // service to answer.
    std::optional<QString> Start(const QString& apiBase, const QString& email, const QString& password);
    // Ends the started child's whole process group, when there is a child, and forgets it.
    void Stop();
    // A started child that has not exited.
    bool IsRunning() const;
    // The child's process group (its pid), while there is a child.
    std::optional<qint64> ProcessGroup() const;

    // The log folder, created when missing.
    QString LogDirectory() const;
    QString LogFilePath() const;

    std::optional<QString> FindProjectDir() const;
    // The folder "Tavlin.Discovery.Service" holding its project file, in the base folder or one of its
    // ancestors (at most MaxFoldersSearched folders in all).
    static std::optional<QString> FindProjectDir(const QString& baseFolder, const QString& projectFileExtension);
    // "Release" when a folder of the path is named exactly so, else "Debug".
    static QString ConfigurationFor(const QString& baseFolder);
    // Whether something accepts connections on the loopback port.
    static bool PortAcceptsConnections(quint16 port);

    static QString PortInUseText(quint16 port);
    static constexpr const char* NoProjectText = "Couldn't locate the discovery service project on disk.";
    static constexpr const char* StartFailedText = "Couldn't start the service: ";
    // For switching off a service that this program did not start and that still answers after being
    // asked to shut down: it is never killed from here.
    static constexpr const char* StartedElsewhereText =
        "The discovery service was started outside Tavlin and is still running — stop it there.";

    const DiscoveryServiceSettings& Settings() const { return settings_; }

private:
    QString BaseFolder() const;

    DiscoveryServiceSettings settings_;
    std::unique_ptr<QProcess> child_;
    std::unique_ptr<DiscoveryServiceLog> log_;
    qint64 group_ = 0;
};

}  // namespace tavlin
