/*
 * Builds, names, saves and reloads references to one output series of an indicator or of the
 * price. A reference without an indicator stands for a price series, so methods test IsPrice
 * before they use the indicator. The Create overloads and ForPrice fix the key at construction,
 * and WithTimeframe derives a new object instead of changing the old one. FromJson resolves price
 * components itself and otherwise goes through IndicatorFactory, FindComponent and WithTimeframe.
 */
#include "indicators/catalogue/SeriesRef.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/errors/Errors.h"
#include "core/json/JsonRead.h"
#include "indicators/catalogue/IndicatorFactory.h"
#include "indicators/catalogue/PriceSeries.h"
#include "indicators/catalogue/TruncateToInt32.h"

namespace tavlin {

namespace {

// Serves as the saved type, the full name and the start of price keys, so changing it affects
// saved documents as well as lookups.
constexpr std::string_view PriceTypeName = "Price";

// The text of a required member that must not be null.
std::string RequiredText(const json::Json& element, std::string_view name, const char* nullMessage) {
    // A missing member already fails in RequireMember; the check below handles only a member that
    // is present but null.
    std::optional<std::string> text = json::ReadStringOrNull(json::RequireMember(element, name), name);
    if (!text) throw JsonFormatError(nullMessage);
    return std::move(*text);
}

}  // namespace

SeriesRef::SeriesRef(Token, std::shared_ptr<IIndicator> indicator, std::string component,
                     std::string componentDisplayName, std::optional<TavlinTimeframe> timeframe, std::string key)
    : indicator_(std::move(indicator)),
      component_(std::move(component)),
      componentDisplayName_(std::move(componentDisplayName)),
      timeframe_(std::move(timeframe)),
      key_(std::move(key)) {}

SeriesRefPtr SeriesRef::Create(std::shared_ptr<IIndicator> indicator) {
    if (!indicator) throw ArgumentError("A series reference needs an indicator.");
    // The label must be read before the indicator is moved into the new reference, since the
    // moved-from pointer is null.
    std::string key = indicator->Label();
    const SeriesComponent& value = SeriesComponent::Value();
    return std::make_shared<const SeriesRef>(Token{}, std::move(indicator), value.Name, value.DisplayName, std::nullopt,
                                             std::move(key));
}

// The suffix keeps the outputs of one indicator apart: the signal line's key is the label followed
// by "_SignalLine".
SeriesRefPtr SeriesRef::Create(std::shared_ptr<IIndicator> indicator, const SeriesComponent& component) {
    if (!indicator) throw ArgumentError("A series reference needs an indicator.");
    std::string key = indicator->Label() + component.KeySuffix();
    return std::make_shared<const SeriesRef>(Token{}, std::move(indicator), component.Name, component.DisplayName,
                                             std::nullopt, std::move(key));
}

// The null indicator marks the reference as a price series. For the Close record the key becomes
// "Price_Close".
SeriesRefPtr SeriesRef::ForPrice(const SeriesComponent& component) {
    return std::make_shared<const SeriesRef>(Token{}, nullptr, component.Name, component.DisplayName, std::nullopt,
                                             std::string(PriceTypeName) + "_" + component.Name);
}

// With no timeframe given, the result is this same object, including a timeframe it already has.
// Price references ignore the timeframe. Otherwise a copy shares the indicator and keeps the key
// unchanged, so the key does not tell timeframes apart.
SeriesRefPtr SeriesRef::WithTimeframe(const std::optional<TavlinTimeframe>& timeframe) const {
    if (!timeframe || IsPrice()) return shared_from_this();
    return std::make_shared<const SeriesRef>(Token{}, indicator_, component_, componentDisplayName_, timeframe, key_);
}

std::string SeriesRef::DisplayName() const {
    if (IsPrice()) return "Price (" + componentDisplayName_ + ")";
    std::string text = indicator_->Label();
    const std::string abbreviation = IndicatorTypeExtensions::Abbreviation(indicator_->Type());
    // Swaps the leading abbreviation for the readable short name: a label "StochRSI(14)" would
    // become "Stoch RSI (14)". A label that is only the abbreviation would end in the added blank,
    // which the loop below removes.
    if (text.starts_with(abbreviation)) {
        text = IndicatorTypeExtensions::ShortName(indicator_->Type()) + " " + text.substr(abbreviation.size());
        while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    // The single output named "Value" adds nothing for the reader, so only other components are
    // spelled out.
    if (component_ != SeriesComponent::Value().Name) text += " " + componentDisplayName_;
    return text;
}

std::string SeriesRef::TypeFullName() const {
    if (IsPrice()) return std::string(PriceTypeName);
    return IndicatorTypeExtensions::FullName(indicator_->Type());
}

// Fills the slots by parameter position, not by meaning: a default Macd gives 12, 26 and 9, while
// a MoneyFlowWave gives its Multiplier, 150, as Second. Slots without a parameter keep their
// initial state, as do all of them for price.
SeriesRef::Periods SeriesRef::GetPeriods() const {
    Periods periods;
    if (IsPrice()) return periods;
    const std::vector<ParameterDescriptor> parameters = indicator_->Parameters();
    if (!parameters.empty()) periods.First = detail::TruncateToInt32(parameters[0].Value);
    if (parameters.size() >= 2) periods.Second = detail::TruncateToInt32(parameters[1].Value);
    if (parameters.size() >= 3) periods.Third = detail::TruncateToInt32(parameters[2].Value);
    return periods;
}

json::Json SeriesRef::ToJson() const {
    if (IsPrice()) {
        json::Json object = json::Json::object();
        object["type"] = PriceTypeName;
        object["component"] = component_;
        return object;
    }
    // The component and the optional timeframe are added beside the indicator's own members, which
    // lets FromJson hand the same object to the factory.
    json::Json object = indicator_->ToJson();
    object["component"] = component_;
    if (timeframe_) object["timeframe"] = timeframe_->Value();
    return object;
}

SeriesRefPtr SeriesRef::FromJson(const json::Json& element) {
    const std::string type = RequiredText(element, "type", "SeriesRef JSON missing 'type' property");
    const std::string component = RequiredText(element, "component", "SeriesRef JSON missing 'component' property");
    // Price is settled before the factory is called, because Create throws for that kind. A
    // timeframe in the element is not read on this path.
    if (type == PriceTypeName) return ResolvePriceComponent(component);

    std::optional<TavlinTimeframe> timeframe;
    // A missing, null or non-string timeframe counts as none; only a string is parsed.
    if (const json::Json* text = json::FindMember(element, "timeframe"); text != nullptr && text->is_string()) {
        timeframe = TavlinTimeframe::Parse(text->get_ref<const std::string&>());
    }
    const std::shared_ptr<IIndicator> indicator = IndicatorFactory::FromJson(element);
    return FindComponent(indicator, component)->WithTimeframe(timeframe);
}

// Saved names are tried on the whole list before display names, so a display text can't hide an
// exact saved name. For Macd, "SignalLine" matches in the first pass and "Signal Line" in the
// second. "Value" or an unmatched name gives the first component, so the indicator must have at
// least one.
SeriesRefPtr SeriesRef::FindComponent(const std::shared_ptr<IIndicator>& indicator, std::string_view name) {
    if (!indicator) throw ArgumentError("A series reference needs an indicator.");
    const std::vector<SeriesRefPtr> components = indicator->Components();
    if (name != SeriesComponent::Value().Name) {
        for (const SeriesRefPtr& component : components) {
            if (component->Component() == name) return component;
        }
        for (const SeriesRefPtr& component : components) {
            if (component->ComponentDisplayName() == name) return component;
        }
    }
    return components.front();
}

// Matches the exact name. Close is left out of the list because it is the fallback: "High" gives
// the High reference, while "Close" and an unknown name both give the Close reference.
SeriesRefPtr SeriesRef::ResolvePriceComponent(std::string_view name) {
    for (const SeriesRefPtr* candidate :
         {&PriceSeries::OpenRef(), &PriceSeries::HighRef(), &PriceSeries::LowRef(), &PriceSeries::VolumeRef()}) {
        if ((*candidate)->Component() == name || (*candidate)->ComponentDisplayName() == name) return *candidate;
    }
    return PriceSeries::CloseRef();
}

}  // namespace tavlin
