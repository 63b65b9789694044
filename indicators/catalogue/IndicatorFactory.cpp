/*
 * Turns an indicator kind, or a JSON object that names one, into a live indicator. FromJson reads
 * the kind, lets Create build the object with its defaults, then asks that object which parameters
 * it has and overwrites each from the JSON. The factory knows no parameter names of its own, so a
 * new indicator class needs a case in Create and nothing in FromJson.
 */
#include "indicators/catalogue/IndicatorFactory.h"

#include <nlohmann/json.hpp>
#include <string>

#include "core/errors/Errors.h"
#include "core/json/JsonRead.h"
#include "indicators/catalogue/Adx.h"
#include "indicators/catalogue/Atr.h"
#include "indicators/catalogue/BollingerBands.h"
#include "indicators/catalogue/Cmf.h"
#include "indicators/catalogue/Donchian.h"
#include "indicators/catalogue/Ema.h"
#include "indicators/catalogue/Macd.h"
#include "indicators/catalogue/Mfi.h"
#include "indicators/catalogue/MoneyFlowWave.h"
#include "indicators/catalogue/RelativeVolume.h"
#include "indicators/catalogue/Rsi.h"
#include "indicators/catalogue/Sma.h"
#include "indicators/catalogue/StochRsi.h"
#include "indicators/catalogue/Stochastic.h"
#include "indicators/catalogue/Supertrend.h"
#include "indicators/catalogue/TavlinTide.h"

namespace tavlin {

// Every call builds a fresh object, so callers can change its parameters without touching another
// indicator. The switch has no default label, which lets compilers that check enum switches warn
// about a kind without a case.
std::shared_ptr<IIndicator> IndicatorFactory::Create(IndicatorType type) {
    switch (type) {
        case IndicatorType::Sma: return std::make_shared<Sma>();
        case IndicatorType::Ema: return std::make_shared<Ema>();
        case IndicatorType::Rsi: return std::make_shared<Rsi>();
        case IndicatorType::Mfi: return std::make_shared<Mfi>();
        case IndicatorType::Macd: return std::make_shared<Macd>();
        case IndicatorType::BollingerBands: return std::make_shared<BollingerBands>();
        case IndicatorType::StochRsi: return std::make_shared<StochRsi>();
        case IndicatorType::Cmf: return std::make_shared<Cmf>();
        case IndicatorType::MoneyFlowWave: return std::make_shared<MoneyFlowWave>();
        case IndicatorType::TavlinTide: return std::make_shared<TavlinTide>();
        case IndicatorType::Atr: return std::make_shared<Atr>();
        case IndicatorType::Donchian: return std::make_shared<Donchian>();
        case IndicatorType::RelativeVolume: return std::make_shared<RelativeVolume>();
        case IndicatorType::Adx: return std::make_shared<Adx>();
        case IndicatorType::Stochastic: return std::make_shared<Stochastic>();
        case IndicatorType::Supertrend: return std::make_shared<Supertrend>();
        // Price leaves the switch and reaches the throw, as does a number outside the enum.
        case IndicatorType::Price: break;
    }
    throw NotSupportedError("Unknown indicator type '" + EnumToString(type) + "'");
}

std::shared_ptr<IIndicator> IndicatorFactory::FromJson(const json::Json& element) {
    const json::Json& typeMember = json::RequireMember(element, "type");
    const std::optional<std::string> typeName = json::ReadStringOrNull(typeMember, "type");
    // "Price" is a saved name too, so it parses here and is refused by Create on the next line.
    const IndicatorType type = IndicatorTypeExtensions::Wire().Parse(typeName);
    std::shared_ptr<IIndicator> indicator = Create(type);
    const std::vector<IndicatorParameterInfo> infos = indicator->ParameterInfos();
    // The position in ParameterInfos is the index SetParameterValue expects, so both must keep the
    // same order in every class. For Macd, i = 1 reads "SlowPeriod" and sets parameter 1, the slow
    // period.
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const json::Json& member = json::RequireMember(element, infos[i].Member);
        // Both branches yield a double because the conditional widens the 32-bit integer, which a
        // double holds exactly.
        indicator->SetParameterValue(i, infos[i].Floating ? json::ReadDouble(member, infos[i].Member)
                                                          : json::ReadInt32(member, infos[i].Member));
    }
    return indicator;
}

}  // namespace tavlin
