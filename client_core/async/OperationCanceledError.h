#pragma once

#include "core/errors/Errors.h"

namespace tavlin {

// An operation stopped because its cancellation token was canceled (by its caller or by a time-out).
class OperationCanceledError : public TavlinError {
public:
    OperationCanceledError() : TavlinError("The operation was canceled.") {}
    using TavlinError::TavlinError;
};

}  // namespace tavlin
