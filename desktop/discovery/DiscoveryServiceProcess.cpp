/*
 * Finds the service's project folder near the program, runs the developer tool on it and feeds
 * both output streams to the log. Start builds the log and the child as locals and hands them to
 * the members only once the tool has started, so a failed start leaves nothing held. Child, log
 * and group id belong together: Stop, which the destructor also calls, clears all three. Output
 * arrives through QProcess signals, which need the owning thread's event loop or one of QProcess's
 * waiting calls.
 */
#include "desktop/discovery/DiscoveryServiceProcess.h"

#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpSocket>
#include <csignal>
#include <exception>

#include "desktop/discovery/DiscoveryServiceLog.h"

namespace tavlin {

namespace {

// Runs in the forked child before exec: a process group of its own, so that Stop reaches every process
// the tool starts, and SIGTERM when the program that started it dies.
void PrepareChild(pid_t parent) {
    // The child becomes leader of a group whose id equals its own pid, which is why Start can keep
    // the process id as group_.
    setpgid(0, 0);
    // The request survives the exec of an ordinary program but is not inherited by processes the
    // tool forks, so only the tool itself gets this signal.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);  // the program died before the line above took effect
}

// Signal 0 delivers nothing and only asks whether the group has a member. An exited leader that
// has not been reaped still counts, so Stop has to reap it before this can turn false.
bool GroupExists(pid_t group) { return ::kill(-group, 0) == 0; }

}  // namespace

DiscoveryServiceProcess::DiscoveryServiceProcess(DiscoveryServiceSettings settings) : settings_(std::move(settings)) {}

DiscoveryServiceProcess::~DiscoveryServiceProcess() { Stop(); }

QString DiscoveryServiceProcess::BaseFolder() const {
    return settings_.BaseFolder.isEmpty() ? QCoreApplication::applicationDirPath() : settings_.BaseFolder;
}

QString DiscoveryServiceProcess::LogDirectory() const {
    const QString root = settings_.DataRoot.isEmpty()
                             ? QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                   .filePath(QStringLiteral("Tavlin"))
                             : settings_.DataRoot;
    const QString folder = QDir(root).filePath(QStringLiteral("Discovery"));
    QDir().mkpath(folder);
    return folder;
}

QString DiscoveryServiceProcess::LogFilePath() const {
    return QDir(LogDirectory()).filePath(QStringLiteral("discovery-service.log"));
}

std::optional<QString> DiscoveryServiceProcess::FindProjectDir() const {
    return FindProjectDir(BaseFolder(), settings_.ProjectFileExtension);
}

std::optional<QString> DiscoveryServiceProcess::FindProjectDir(const QString& baseFolder,
                                                               const QString& projectFileExtension) {
    const QString name = QString::fromLatin1(DiscoveryServiceSettings::ProjectFolderName);
    QDir folder(QFileInfo(baseFolder).absoluteFilePath());
    for (int examined = 0; examined < DiscoveryServiceSettings::MaxFoldersSearched; ++examined) {
        const QString candidate = folder.filePath(name);
        // The folder alone is not enough, it must hold the project file. From /opt/app/bin the
        // search looks in /opt/app/bin, /opt/app, /opt and /, then ends at the root after four of
        // its eight folders.
        if (QFileInfo(QDir(candidate).filePath(name + projectFileExtension)).isFile()) return candidate;
        if (folder.isRoot() || !folder.cdUp()) break;
    }
    return std::nullopt;
}

QString DiscoveryServiceProcess::ConfigurationFor(const QString& baseFolder) {
    const QStringList parts = QDir::fromNativeSeparators(baseFolder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Whole path parts are compared, case included: /src/Release/bin gives Release,
    // /src/Release-x64/bin gives Debug.
    return parts.contains(QStringLiteral("Release")) ? QStringLiteral("Release") : QStringLiteral("Debug");
}

bool DiscoveryServiceProcess::PortAcceptsConnections(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // Blocks the calling thread for up to a second; a refused connection returns sooner.
    const bool connected = socket.waitForConnected(1'000);
    socket.abort();
    return connected;
}

QString DiscoveryServiceProcess::PortInUseText(quint16 port) {
    return QStringLiteral("Port %1 is in use by another program.").arg(port);
}

bool DiscoveryServiceProcess::IsRunning() const { return child_ && child_->state() != QProcess::NotRunning; }

std::optional<qint64> DiscoveryServiceProcess::ProcessGroup() const {
    // The group is still reported after the tool itself has exited, because processes it started
    // may live on until Stop.
    if (!child_ || group_ <= 0) return std::nullopt;
    return group_;
}

std::optional<QString> DiscoveryServiceProcess::Start(const QString& apiBase, const QString& email,
                                                      const QString& password) {
    // Looked up before Stop, so that a missing project leaves a running child untouched.
    const std::optional<QString> project = FindProjectDir();
    if (!project) return QString::fromLatin1(NoProjectText);
    // A child held from an earlier start would otherwise run on unwatched.
    Stop();
    // The caller starts the service only when it does not answer as healthy, so a listener now is some
    // other program: leave it alone.
    if (PortAcceptsConnections(settings_.Port)) return PortInUseText(settings_.Port);

    try {
        // Opened after Stop has closed the earlier log, since this may rename the file. A failure
        // to open throws and becomes the returned sentence below. Declared before the child, so
        // that on an early return the child, whose handlers point here, is destroyed first.
        auto log = std::make_unique<DiscoveryServiceLog>(LogFilePath(), password.toUtf8(), LogRollBytes);

        // An absolute path is taken as it stands, so a wrong one shows up only when the start
        // fails; a bare name is looked up now and comes back empty when not found.
        const QString tool = QFileInfo(settings_.ToolName).isAbsolute()
                                 ? settings_.ToolName
                                 : QStandardPaths::findExecutable(settings_.ToolName);
        if (tool.isEmpty()) {
            return QString::fromLatin1(StartFailedText) +
                   QStringLiteral("the developer tool \"%1\" is not on the search path.").arg(settings_.ToolName);
        }

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVLIN_API"), apiBase);
        environment.insert(QStringLiteral("TAVLIN_EMAIL"), email);
        // Only a password typed now travels; none is inherited from this program's own environment.
        environment.remove(QStringLiteral("TAVLIN_PASSWORD"));
        if (!password.isEmpty()) environment.insert(QStringLiteral("TAVLIN_PASSWORD"), password);
        environment.insert(QStringLiteral("TAVLIN_DISCOVERY_PORT"), QString::number(settings_.Port));

        auto child = std::make_unique<QProcess>();
        child->setProgram(tool);
        child->setArguments({QStringLiteral("run"), QStringLiteral("--project"), *project, QStringLiteral("-c"),
                             ConfigurationFor(BaseFolder())});
        child->setWorkingDirectory(*project);
        child->setProcessEnvironment(environment);
        child->setProcessChannelMode(QProcess::SeparateChannels);
        // A read from standard input meets end of file at once instead of waiting on a pipe nobody
        // writes to.
        child->setStandardInputFile(QProcess::nullDevice());
        // Taken before the fork and captured by value: inside the child, getpid would give the
        // child's own pid.
        const pid_t parent = ::getpid();
        child->setChildProcessModifier([parent] { PrepareChild(parent); });

        // The handlers capture plain pointers, which stay valid when the unique pointers are moved
        // into the members below.
        QProcess* raw = child.get();
        DiscoveryServiceLog* sink = log.get();
        QObject::connect(raw, &QProcess::readyReadStandardOutput, raw,
                         [raw, sink] { sink->Append(0, raw->readAllStandardOutput()); });
        QObject::connect(raw, &QProcess::readyReadStandardError, raw,
                         [raw, sink] { sink->Append(1, raw->readAllStandardError()); });
        // Both streams are drained before the flush, so that a last line without a line break is
        // written whole.
        QObject::connect(raw, &QProcess::finished, raw, [raw, sink] {
            sink->Append(0, raw->readAllStandardOutput());
            sink->Append(1, raw->readAllStandardError());
            sink->Flush();
        });

        child->start();
        // Waits for the tool to be executed, not for the service to answer.
        if (!child->waitForStarted(10'000)) {
            return QString::fromLatin1(StartFailedText) + child->errorString();
        }
        group_ = static_cast<qint64>(child->processId());
        log_ = std::move(log);
        child_ = std::move(child);
        return std::nullopt;
    } catch (const std::exception& error) {
        return QString::fromLatin1(StartFailedText) + QString::fromUtf8(error.what());
    }
}

void DiscoveryServiceProcess::Stop() {
    if (!child_) return;
    const pid_t group = static_cast<pid_t>(group_);
    if (group > 0 && GroupExists(group)) {
        ::kill(-group, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + settings_.StopGrace;
        // The leader is our child: reap it through QProcess; the rest of the group through kill(0).
        while (std::chrono::steady_clock::now() < deadline) {
            // Waiting through QProcess reaps the leader and also keeps reading its output, so a
            // child blocked on a full pipe can still end.
            if (child_->state() != QProcess::NotRunning) child_->waitForFinished(50);
            if (child_->state() == QProcess::NotRunning && !GroupExists(group)) break;
            // With the leader gone nothing is left to wait on, so a 20 ms sleep keeps this loop
            // from spinning while the rest of the group ends.
            if (child_->state() == QProcess::NotRunning) ::usleep(20'000);
        }
        if (GroupExists(group)) ::kill(-group, SIGKILL);
    }
    // Reached with a leader not yet reaped, as after the SIGKILL above; QProcess must see it end
    // before it is destroyed.
    if (child_->state() != QProcess::NotRunning) {
        child_->kill();
        child_->waitForFinished(1'000);
    }
    // Usually the finished handler has already emptied both streams and this adds nothing; it
    // matters when the waits above ran out first.
    if (log_) {
        log_->Append(0, child_->readAllStandardOutput());
        log_->Append(1, child_->readAllStandardError());
        log_->Flush();
    }
    // The child's signal handlers point at the log: disconnect before either goes.
    QObject::disconnect(child_.get(), nullptr, nullptr, nullptr);
    child_.reset();
    log_.reset();
    group_ = 0;
}

}  // namespace tavlin
