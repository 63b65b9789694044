#pragma once

#include "client_core/hubs/protocol/HubConnectionBuilder.h"

namespace tavlin {

// The JSON hub protocol with the server API's conventions (ApiJsonContext): every hub message argument
// is written and read in the API's record shapes. All three hubs use it.
inline HubConnectionBuilder& AddApiJsonProtocol(HubConnectionBuilder& builder) { return builder.WithJsonProtocol(); }

}  // namespace tavlin
