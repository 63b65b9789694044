#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "api_contracts/market/CandleDto.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "desktop/Views/MainWindow/features/indicators/PendingIndicators.h"

namespace tavlin {

class ICandleLoader;
class MainWindow;

// The chart's indicators and the timeframes beside the chart's own: the candles of every fixed timeframe
// of the setup, loaded once per market (500 each) and kept until the chart switches, the lookup of the
// candles that serve a spec, and the re-apply after a timeframe change. Also the strategy pill: the
// indicators a loaded strategy uses that the chart lacks, added all at once by a press. Loads that finish
// after the window went resume into nothing; one that finishes after a chart switch stores its candles
// under its own market's key. UI thread only.
class StrategyIndicators {
public:
    // The indicators the builder's strategy uses, in order; the strategy workspace's load sets it.
    using StrategySeries = std::function<std::vector<PendingIndicators::Series>()>;

    StrategyIndicators(MainWindow& window, ICandleLoader& loader);
    ~StrategyIndicators();
    StrategyIndicators(const StrategyIndicators&) = delete;
    StrategyIndicators& operator=(const StrategyIndicators&) = delete;

    // Exchange and market by member name, the symbol and the timeframe code, joined by "|".
    static std::string MtfCandleKey(TavlinExchange exchange, const std::string& symbol, TavlinMarket market,
                                    const std::string& timeframe);

    QCoro::Task<> EnsureIndicatorMtfAsync();
    // The loaded candles of another timeframe of the chart's market; none for no code, the chart's own
    // code, or candles not loaded (the caller then computes on the chart's candles).
    const std::vector<CandleDto>* MtfCandlesFor(const std::optional<QString>& tf) const;
    // Every chart switch forgets the other timeframes' candles.
    void ClearOtherTimeframeCandles() { otherTimeframeCandles_.clear(); }
    const std::map<std::string, std::vector<CandleDto>>& OtherTimeframeCandles() const {
        return otherTimeframeCandles_;
    }
    // After an indicator's timeframe changed.
    QCoro::Task<> ReapplyIndicatorsAsync();

    void SetStrategySeries(StrategySeries series) { strategySeries_ = std::move(series); }
    // After a saved strategy was loaded into the builder: the pill shows what the chart lacks.
    void RefreshPendingIndicators();
    const PendingIndicators& Pending() const { return pending_; }
    // The pill's press: the missing indicators join the setup, their timeframes are loaded, all is drawn.
    void OnApplyIndicatorsPill();
    QCoro::Task<> ApplyPendingAsync();

private:
    MainWindow& window_;
    ICandleLoader& loader_;
    StrategySeries strategySeries_;
    PendingIndicators pending_;
    std::map<std::string, std::vector<CandleDto>> otherTimeframeCandles_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
