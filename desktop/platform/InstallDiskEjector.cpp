/*
 * Looks for mounted install images and detaches them with hdiutil, off the calling thread.
 * EjectInBackground settles the base directory, stops unless it lies in a bundle, and queues
 * EjectVolumes on the global pool; EjectVolumes then filters the volumes and runs one detach at a
 * time. Failures end up in the log, as the caller has moved on by then.
 */
#include "desktop/platform/InstallDiskEjector.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include "core/errors/Errors.h"

namespace tavlin {

InstallDiskEjector::InstallDiskEjector(Logger logger, std::shared_ptr<IProcessRunner> runner, QString volumesFolder)
    : logger_(std::move(logger)), runner_(std::move(runner)), volumesFolder_(std::move(volumesFolder)) {}

bool InstallDiskEjector::RunsFromBundle(const QString& baseDirectory) {
    return baseDirectory.contains(QLatin1String(".app/Contents/"), Qt::CaseSensitive);
}

bool InstallDiskEjector::EjectInBackground(QString baseDirectory) const {
    if (baseDirectory.isEmpty()) baseDirectory = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    if (!RunsFromBundle(baseDirectory)) return false;
    // A copy of the ejector goes with the task, so the work does not depend on this object's lifetime.
    QThreadPool::globalInstance()->start([ejector = *this, baseDirectory] { ejector.EjectVolumes(baseDirectory); });
    return true;
}

void InstallDiskEjector::EjectVolumes(const QString& baseDirectory) const {
    // An exception must not leave a pool task, so it is caught here; one thrown by Run also ends
    // the loop, leaving later volumes untried.
    try {
        const QDir volumes(volumesFolder_);
        if (!volumes.exists()) {
            throw InvalidOperationError("The folder " + volumesFolder_.toStdString() + " cannot be listed.");
        }
        const QStringList names = volumes.entryList(
            {QStringLiteral("Install Tavlin*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::CaseSensitive, QDir::Name);
        for (const QString& name : names) {
            const QString volume = volumes.absoluteFilePath(name);
            if (!QFileInfo(QDir(volume).filePath(QStringLiteral("Tavlin.app"))).isDir()) continue;
            // The added slash keeps similar names apart: running from "/Volumes/Install Tavlin 2/"
            // does not spare "/Volumes/Install Tavlin".
            if (baseDirectory.startsWith(volume + QLatin1Char('/'), Qt::CaseSensitive)) continue;
            const ProcessOutcome outcome =
                runner_->Run(QStringLiteral("/usr/bin/hdiutil"),
                             {QStringLiteral("detach"), volume, QStringLiteral("-quiet")}, DetachWaitMs);
            // A non-zero exit and a wait that ran out share one result text.
            const QString result = outcome.Finished && outcome.ExitCode == 0 ? QStringLiteral("ejected")
                                                                             : QStringLiteral("left mounted (in use)");
            logger_.Information("InstallDiskEjector: {Volume} {Result}", volume, result);
        }
    } catch (const std::exception& error) {
        logger_.Warning(error, "InstallDiskEjector: couldn't check for the install disk");
    }
}

}  // namespace tavlin
