#pragma once

#include <qcoro/qcorotask.h>

#include "api_contracts/values/Uuid.h"
#include "client_core/hubs/HubEvent.h"
#include "client_core/hubs/ILiveChannel.h"

namespace tavlin {

// The per-user hub's announcements as events, raised on the hub thread.
class IUserHubService : public virtual ILiveChannel {
public:
    HubEvent<> AccountChanged;
    HubEvent<> SyncChanged;
    HubEvent<Uuid> ResearchJobUpdated;
    HubEvent<> NewAppVersion;
    HubEvent<> ConnectionChanged;

    virtual bool IsConnected() const = 0;
    virtual void Start() = 0;
    virtual QCoro::Task<> DisposeAsync() = 0;
};

}  // namespace tavlin
