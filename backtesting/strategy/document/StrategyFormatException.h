#pragma once

#include "core/errors/Errors.h"

namespace tavlin {

// A strategy document this version cannot read because a newer version wrote it.
class StrategyFormatException : public JsonFormatError {
public:
    using JsonFormatError::JsonFormatError;
};

}  // namespace tavlin
