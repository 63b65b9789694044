#pragma once

#include <memory>

#include "client_core/auth/IAuthSession.h"
#include "client_core/hubs/HubSession.h"

namespace tavlin {

// The hub clients' view of the shared sign-in session: its state, the signed-in account's id, the
// fresh-token provider of AuthSessionExtensions and its Changed signal (handlers run on the thread
// that raised it; the hub clients move the work onto their own thread).
HubSession HubSessionFromAuth(std::shared_ptr<IAuthSession> session);

}  // namespace tavlin
