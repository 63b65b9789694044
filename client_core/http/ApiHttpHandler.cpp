/*
 * Supplies the network stage of the chain and sorts failures into passing and lasting ones by
 * walking from an error down through its nested causes.
 */
#include "client_core/http/ApiHttpHandler.h"

#include "client_core/http/HttpErrors.h"
#include "client_core/http/NetworkAccessHandler.h"

namespace tavlin {

std::shared_ptr<HttpMessageHandler> ApiHttpHandler::Create() { return std::make_shared<NetworkAccessHandler>(); }

bool ApiHttpHandler::TransientErrors(const std::exception& error) {
    const std::exception_ptr inner = InnerErrorOf(error);
    // HttpClient nests a TimeoutError when its own limit runs out; a plain cancellation by the
    // caller has no cause and ends as not transient.
    if (dynamic_cast<const OperationCanceledError*>(&error) != nullptr && inner) {
        try {
            std::rethrow_exception(inner);
        } catch (const TimeoutError&) {
            return true;
        } catch (...) {
        }
    }
    if (const auto* request = dynamic_cast<const HttpRequestError*>(&error);
        request != nullptr && !request->StatusCode()) {
        return true;
    }
    if (dynamic_cast<const SocketError*>(&error) != nullptr || dynamic_cast<const IoError*>(&error) != nullptr) {
        return true;
    }
    // Nothing matched at this level, so the cause decides: an HttpRequestError with status 503
    // counts only if a transient error is nested in it.
    return TransientErrors(inner);
}

bool ApiHttpHandler::TransientErrors(const std::exception_ptr& error) {
    // The end of the chain of causes, which stops the recursion.
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return TransientErrors(caught);
    } catch (...) {
        return false;
    }
}

}  // namespace tavlin
