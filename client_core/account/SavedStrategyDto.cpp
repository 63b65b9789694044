/*
 * Copies a saved strategy field by field into its stored form and back. The way back fills gaps:
 * null texts become empty and a missing id takes the caller's fallback.
 */
#include "client_core/account/SavedStrategyDto.h"

namespace tavlin {

SavedStrategyDto SavedStrategyDto::From(const SavedStrategy& s) {
    SavedStrategyDto dto;
    dto.Name = s.Name;
    dto.StrategyJson = s.StrategyJson;
    dto.TickerId = s.TickerId;
    dto.Symbol = s.Symbol;
    dto.Exchange = static_cast<std::int32_t>(s.Exchange);
    dto.Market = static_cast<std::int32_t>(s.Market);
    dto.Timeframe = s.Timeframe.Value();
    dto.SavedAtUtc = s.SavedAtUtc;
    dto.Return = s.Return;
    dto.Strength = s.Strength;
    dto.Id = s.Id;
    dto.AutoNamed = s.AutoNamed;
    dto.IsExample = s.IsExample;
    dto.Description = s.Description;
    return dto;
}

SavedStrategy SavedStrategyDto::ToModel(const std::string& fallbackId) const {
    SavedStrategy s;
    s.Name = Name.value_or("");
    s.StrategyJson = StrategyJson.value_or("");
    s.TickerId = TickerId;
    s.Symbol = Symbol.value_or("");
    // The number is cast without a range check, so one that matches no enumerator is carried into
    // the model unchanged.
    s.Exchange = static_cast<TavlinExchange>(Exchange);
    s.Market = static_cast<TavlinMarket>(Market);
    s.Timeframe = TavlinTimeframe::Parse(Timeframe);
    s.SavedAtUtc = SavedAtUtc;
    s.Return = Return;
    s.Strength = Strength;
    // Replaces the random id that the default constructor gave s; null and empty stored ids both
    // take the fallback.
    s.Id = Id && !Id->empty() ? *Id : fallbackId;
    s.AutoNamed = AutoNamed;
    s.IsExample = IsExample;
    s.Description = Description;
    return s;
}

}  // namespace tavlin
