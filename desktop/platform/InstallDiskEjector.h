#pragma once

#include <QString>
#include <memory>

#include "client_core/logging/Logger.h"
#include "desktop/platform/IProcessRunner.h"

namespace tavlin {

// Detaches the installer's disk image that the user may have left mounted after copying the
// application out of it: volumes named "Install Tavlin*" that hold "Tavlin.app", unless the application
// runs from that very volume. Only a run from inside an application bundle does anything, so on Linux
// it never touches a volume. It only logs.
class InstallDiskEjector {
public:
    static constexpr int DetachWaitMs = 30'000;

    InstallDiskEjector(Logger logger, std::shared_ptr<IProcessRunner> runner = std::make_shared<SystemProcessRunner>(),
                       QString volumesFolder = QStringLiteral("/Volumes"));

    // Starts the work on a pool thread when the base directory (by default the running program's
    // folder) lies inside an application bundle; answers whether it did.
    bool EjectInBackground(QString baseDirectory = {}) const;
    // The work itself, one volume after the other; may take up to 30 s per volume.
    void EjectVolumes(const QString& baseDirectory) const;

    static bool RunsFromBundle(const QString& baseDirectory);

private:
    Logger logger_;
    std::shared_ptr<IProcessRunner> runner_;
    QString volumesFolder_;
};

}  // namespace tavlin
