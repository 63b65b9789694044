#pragma once

#include <chrono>

#include <qcoro/qcorotask.h>

#include "client_core/hubs/protocol/HubStopSource.h"

namespace tavlin {

// Waits on the calling thread's event loop; true when the time ran out, false when the token stopped first.
QCoro::Task<bool> HubDelay(std::chrono::milliseconds delay, HubStopToken token = {});

}  // namespace tavlin
