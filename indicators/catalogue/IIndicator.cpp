/*
 * Builds the label, JSON object, parameter list and series references of any indicator from the
 * tables its class declares. The first three walk ParameterInfos and read each value at the same
 * index through ParameterValue; Components works from ComponentRecords instead.
 */
#include "indicators/catalogue/IIndicator.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/json/Json.h"
#include "indicators/catalogue/SeriesRef.h"
#include "indicators/catalogue/TruncateToInt32.h"

namespace tavlin {

namespace {

// A label must not fail: non-finite values (never read from JSON, but settable) get a text as well.
std::string FloatingLabelText(double value) {
    // NaN is tested first because it has no meaningful sign for the infinity branch.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return json::FormatNumber(value);
}

}  // namespace

std::string IIndicator::Label() const {
    std::string label = IndicatorTypeExtensions::Abbreviation(Type());
    label += '(';
    const std::vector<IndicatorParameterInfo> infos = ParameterInfos();
    for (std::size_t i = 0; i < infos.size(); ++i) {
        if (i > 0) label += ',';
        const double value = ParameterValue(i);
        // Integer parameters arrive as doubles, and printing them as such would give 20.000000.
        // With Period 20 and StdDev 2.5 the loop appends 20, a comma, then 2.5.
        label += infos[i].Floating ? FloatingLabelText(value) : std::to_string(detail::TruncateToInt32(value));
    }
    label += ')';
    return label;
}

json::Json IIndicator::ToJson() const {
    json::Json object = json::Json::object();
    object["type"] = IndicatorTypeExtensions::Wire().ToName(Type());
    const std::vector<IndicatorParameterInfo> infos = ParameterInfos();
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const std::string member(infos[i].Member);
        if (infos[i].Floating) {
            object[member] = ParameterValue(i);
        } else {
            // Stored as an integer so that the JSON shows 14, not 14.0.
            object[member] = detail::TruncateToInt32(ParameterValue(i));
        }
    }
    return object;
}

std::vector<ParameterDescriptor> IIndicator::Parameters() const {
    const std::vector<IndicatorParameterInfo> infos = ParameterInfos();
    std::vector<ParameterDescriptor> parameters;
    parameters.reserve(infos.size());
    for (std::size_t i = 0; i < infos.size(); ++i) {
        // Label and description are copied into strings, so the descriptors do not depend on the
        // table's views.
        parameters.push_back(ParameterDescriptor{std::string(infos[i].Label), ParameterValue(i), infos[i].DefaultValue,
                                                 std::string(infos[i].Description)});
    }
    return parameters;
}

std::vector<SeriesRefPtr> IIndicator::Components() const {
    // Indicators are shared, mutable objects: a reference holds the very object it was built from.
    std::shared_ptr<IIndicator> self = std::const_pointer_cast<IIndicator>(weak_from_this().lock());
    // The lock yields null when no shared pointer owns this object, for example one on the stack.
    // The clone keeps the references valid after this object is gone, but they do not see later
    // parameter changes here.
    if (!self) self = Clone();
    const std::span<const SeriesComponent> records = ComponentRecords();
    std::vector<SeriesRefPtr> components;
    components.reserve(records.size());
    // A sole plain value record uses the Create form without a component; a sole record of another
    // kind still goes through the loop.
    if (records.size() == 1 && records[0] == SeriesComponent::Value()) {
        components.push_back(SeriesRef::Create(self));
        return components;
    }
    for (const SeriesComponent& record : records) components.push_back(SeriesRef::Create(self, record));
    return components;
}

}  // namespace tavlin
