#pragma once

#include "core/errors/Errors.h"

namespace tavlin {

// The operation was canceled: by its caller's token, or by a time limit (the HTTP request time limit
// puts a TimeoutError inside).
class OperationCanceledError : public TavlinError {
public:
    OperationCanceledError() : TavlinError("The operation was canceled.") {}
    using TavlinError::TavlinError;
};

}  // namespace tavlin
