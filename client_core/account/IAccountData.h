#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "api_contracts/values/Uuid.h"
#include "client_core/account/IAccountItemStore.h"

namespace tavlin {

// The current account's item store, replaced whenever the signed-in account changes; while nobody
// is signed in it is an in-memory store, so every caller always has a working store. Read Store()
// afresh for each use: a replaced store is closed at once.
class IAccountData : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~IAccountData() override = default;

    virtual std::shared_ptr<IAccountItemStore> Store() const = 0;
    // The open account (none while signed out); changes with the session. Scoped keys use its dashed text.
    virtual std::optional<Uuid> AccountId() const = 0;
    virtual bool HasAccount() const = 0;
    virtual void Start() = 0;
    virtual void NotifyRemoteChanged(const std::set<std::string>& kinds) = 0;

signals:
    void Switched();
    // A synchronisation changed items of these kinds.
    void RemoteChanged(const std::set<std::string>& kinds);
};

}  // namespace tavlin
