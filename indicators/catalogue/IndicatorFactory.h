#pragma once

#include <memory>

#include "core/json/Json.h"
#include "indicators/catalogue/IIndicator.h"
#include "indicators/catalogue/IndicatorType.h"

namespace tavlin {

// Builds indicator objects from their kind or their JSON object.
struct IndicatorFactory {
    // A new indicator of the type with its defaults; NotSupportedError "Unknown indicator type '<name>'"
    // for Price or any other value without a class.
    static std::shared_ptr<IIndicator> Create(IndicatorType type);

    // A new indicator of the element's "type" (saved name, any letter case) with every parameter
    // member of its class read from the element; other members are ignored. MissingKeyError for a
    // missing "type" or parameter; JsonFormatError for an unknown type name, a parameter that is not a
    // JSON number, or an integer parameter that is not an integer or does not fit 32 bits;
    // NotSupportedError as Create.
    static std::shared_ptr<IIndicator> FromJson(const json::Json& element);
};

}  // namespace tavlin
