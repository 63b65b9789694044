/*
 * Checks the collected settings and turns them into a connection. A call that fails a check leaves
 * built_ false, so the caller can add what was missing and call Build again.
 */
#include "client_core/hubs/protocol/HubConnectionBuilder.h"

#include "core/errors/Errors.h"

namespace tavlin {

std::shared_ptr<HubConnection> HubConnectionBuilder::Build() {
    if (built_) throw InvalidOperationError("A hub connection builder builds one connection only.");
    if (!url_.isValid() || url_.isRelative())
        throw InvalidOperationError("The hub connection needs an absolute address.");
    if (!hasProtocol_) throw InvalidOperationError("The hub connection needs a protocol: add the API JSON protocol.");
    built_ = true;
    return HubConnection::Make(url_, tokenProvider_, retryPolicy_, options_, logger_);
}

}  // namespace tavlin
