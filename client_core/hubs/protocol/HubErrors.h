#pragma once

#include <string>

#include "client_core/async/OperationCanceledError.h"
#include "core/errors/Errors.h"

namespace tavlin {

// The hub answered an invocation with an error: the server is there and said no. Distinct from a
// transport failure so that callers can tell "refused" from "couldn't reach".
class HubError : public TavlinError {
public:
    using TavlinError::TavlinError;
};

// The connection could not be made, or broke, or the peer spoke something that isn't the hub protocol.
class HubTransportError : public TavlinError {
public:
    using TavlinError::TavlinError;
};

// An operation was given up because its stop token fired (a time limit or the owner's wish); callers
// that catch the program's canceled-operation error catch this one too.
class HubCanceledError : public OperationCanceledError {
public:
    using OperationCanceledError::OperationCanceledError;
};

// The arguments of a server message did not fit the handler's types.
class HubBindingError : public TavlinError {
public:
    using TavlinError::TavlinError;
};

}  // namespace tavlin
