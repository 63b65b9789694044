/*
 * Provides one static "Value" record, built on first use and shared by reference.
 */
#include "indicators/catalogue/SeriesComponent.h"

namespace tavlin {

const SeriesComponent& SeriesComponent::Value() {
    static const SeriesComponent value{"Value", "Value"};
    return value;
}

}  // namespace tavlin
