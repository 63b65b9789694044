#pragma once

#include <QObject>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "core/time/DateTime.h"

namespace tavlin {

// Keeps the signed-in account's items equal on the device and on the server, and owns the
// account's switch for synchronising strategies and portfolios.
class ISyncService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ISyncService() override = default;

    // The message of the failure that ended the last run; nothing after a good run.
    virtual std::optional<std::string> LastError() const = 0;
    virtual std::optional<DateTime> LastSyncedAt() const = 0;
    virtual void Start() = 0;
    virtual bool SyncStrategiesAndPortfolios() const = 0;
    // Completes after the run that follows the change; a failed server removal ends it with that failure.
    virtual QCoro::Task<> SetSyncStrategiesAndPortfoliosAsync(bool on) = 0;
    virtual QCoro::Task<> SyncNowAsync() = 0;

signals:
    // At the end of every run of an open account that was not abandoned.
    void StatusChanged();
    // After StatusChanged, when the run ended without error.
    void Synced();
};

}  // namespace tavlin
