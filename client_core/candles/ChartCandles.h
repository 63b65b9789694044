#pragma once

#include <QCoro/QCoroTask>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "client_core/candles/ChartSeries.h"
#include "client_core/candles/ChartSlots.h"
#include "client_core/candles/ICandleLoader.h"
#include "client_core/logging/Logger.h"

namespace tavlin {

// One change of the chart's candle set. Candles and Slots are shared with the set and compared by identity.
struct ChartCandlesChange {
    std::shared_ptr<const std::vector<CandleDto>> Candles;
    std::shared_ptr<const ChartSlots> Slots;
    bool IsNewSet = false;  // the set replaces the previous one
    bool Refit = false;     // the view is fitted to the new set

    // The lists are shared, so the text names their types rather than their content:
    // ChartCandlesChange { Candles = ReadOnlyList<CandleDto>, Slots = ChartSlots, IsNewSet = True, Refit = False }.
    std::string ToString() const;

    bool operator==(const ChartCandlesChange&) const = default;
};

// The candles of the one series the chart shows: drawn from the local copy first, replaced by the
// complete set, merged with live candles, with gaps and unfinished candles filled from the server.
// UI thread only; generations keep concurrent loads and fills apart.
class ChartCandles {
public:
    using FetchFunction = std::function<QCoro::Task<LoadedCandles>(ChartSeries, DateTime, std::int32_t)>;
    using DelayFunction = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    using Clock = std::function<DateTime()>;
    using BeforeDraw = std::function<QCoro::Task<>()>;
    using ChangedHandler = std::function<void(const ChartCandlesChange&)>;

    static constexpr int MaxFillAttempts = 9;
    static constexpr std::chrono::milliseconds FillPause{20'000};
    static constexpr std::size_t RememberedMinutes = 15;
    // A live candle that opens more than this many of its bars after the clock is dropped.
    static constexpr int MaxBarsAhead = 2;

    ChartCandles(ICandleLoader& loader, FetchFunction fetch, DelayFunction delay, Clock clock, Logger logger);
    // A fill still waiting for its pause or its fetch ends without touching the set once it is gone.
    ~ChartCandles();
    ChartCandles(const ChartCandles&) = delete;
    ChartCandles& operator=(const ChartCandles&) = delete;

    void OnChanged(ChangedHandler handler) { handlers_.push_back(std::move(handler)); }

    QCoro::Task<ChartLoadOutcome> LoadAsync(ChartSeries series, BeforeDraw beforeDraw = {});
    void ApplyLiveCandle(const ChartMarket& market, const CandleDto& candle);

    // True while a fill runs (for callers that wait for it to settle).
    bool IsFilling() const { return fillGeneration_ != 0; }
    const std::vector<CandleDto>& Candles() const { return *candles_; }
    // Raised at every change of the candle list, a new list or one edited in place: a reader that kept
    // what it read of the list at the revision before this one needs to read it again only from
    // ChangedFrom() on, the first candle that may differ (0 for a new list).
    std::uint64_t Revision() const { return revision_; }
    std::size_t ChangedFrom() const { return changedFrom_; }

private:
    std::vector<CandleDto> MergeRememberedLive(std::vector<CandleDto> list) const;
    void RememberLiveMinute(const ChartMarket& market, const CandleDto& candle);
    void Publish(std::vector<CandleDto> list, bool isNewSet, bool refit);
    void PublishCurrent(bool isNewSet, bool refit);
    bool SlotsFitCandles();
    // A new list in candles_.
    void NewList();
    std::vector<DateTime> UnfinalizedOpenTimes() const;
    void CheckUnfinalized(std::uint32_t generation);
    void RequestFill(std::uint32_t generation);
    QCoro::Task<> FillAsync(std::uint32_t generation);

    ICandleLoader& loader_;
    FetchFunction fetch_;
    DelayFunction delay_;
    Clock clock_;
    Logger logger_;
    std::vector<ChangedHandler> handlers_;

    std::vector<std::pair<ChartSeries, CandleDto>> openCandles_;
    std::map<ChartMarket, std::vector<CandleDto>> liveMinutes_;
    std::map<ChartMarket, DateTime> lastLiveTimes_;
    std::set<ChartMarket> warnedAhead_;  // streams whose candles from the future were reported
    std::set<std::int64_t> knownMissing_;
    std::optional<ChartSeries> series_;
    std::shared_ptr<std::vector<CandleDto>> candles_;
    std::shared_ptr<const ChartSlots> slots_;
    // The open times (ticks) slots_ was built from, under which series and known-missing times: a live
    // candle that only changes prices keeps the slots.
    std::vector<std::int64_t> slotTimes_;
    std::uint64_t slotBasis_ = 0;  // raised whenever the series or the known-missing times change
    std::optional<std::uint64_t> slotsBasis_;
    std::uint64_t revision_ = 0;
    std::size_t changedFrom_ = 0;
    // The revision of the list slotTimes_ was last found to fit (0: none).
    std::uint64_t slotsFitRevision_ = 0;
    std::uint32_t loadGeneration_ = 0;
    std::uint32_t fillGeneration_ = 0;
    // False once the set is destroyed; the fills hold it across their waits.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
