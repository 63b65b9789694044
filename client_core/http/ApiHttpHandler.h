#pragma once

#include <exception>
#include <memory>

#include "client_core/http/HttpMessageHandler.h"

namespace tavlin {

// The API's primary handler and the classification of its failures.
class ApiHttpHandler {
public:
    // The innermost stage of every API chain: sockets with automatic decompression of every encoding
    // the network stack supports.
    static std::shared_ptr<HttpMessageHandler> Create();

    // Whether the failure is a passing network fault rather than a refusal: a cancellation with a
    // time-out inside (the request time limit), an HttpRequestError without a status, a SocketError or
    // an IoError; any other error only when its inner error is transient by the same rules.
    static bool TransientErrors(const std::exception& error);
    static bool TransientErrors(const std::exception_ptr& error);
};

}  // namespace tavlin
