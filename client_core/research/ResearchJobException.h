#pragma once

#include <string>

#include "core/errors/Errors.h"

namespace tavlin {

// A research run that could not start, failed on the server or gave no result; the message is the
// sentence shown to the user.
class ResearchJobException : public TavlinError {
public:
    using TavlinError::TavlinError;
};

}  // namespace tavlin
