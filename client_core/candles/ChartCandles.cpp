/*
 * Holds the candle list of the series on show and passes its changes to the registered handlers. A
 * load draws the local copy and then merges the complete set; live candles edit the list in place;
 * gaps and unfinished bars start a retry loop that fetches from the server. Publishing rebuilds
 * the slots only when the open times or the known gaps have changed. Each load takes a new
 * generation number, and code resuming from a wait compares it, so a superseded load or fill
 * leaves the newer series alone.
 */
#include "client_core/candles/ChartCandles.h"

#include <QElapsedTimer>
#include <algorithm>

#include "client_core/candles/CandleMerge.h"
#include "core/records/RecordTextBuilder.h"

namespace tavlin {

namespace {

TimeSpan BarLength(const CandleDto& candle) {
    try {
        if (candle.TimeFrame()) return candle.TimeFrame()->ApproximateSpan();
    } catch (const std::exception&) {
        // A code of no known length: taken for the hub's one-minute candles.
    }
    return TimeSpan::FromMinutes(1);
}

}  // namespace

std::string ChartCandlesChange::ToString() const {
    return RecordTextBuilder("ChartCandlesChange")
        .AddText("Candles", Candles ? "ReadOnlyList<CandleDto>" : "")
        .AddText("Slots", Slots ? "ChartSlots" : "")
        .Add("IsNewSet", IsNewSet)
        .Add("Refit", Refit)
        .Str();
}

// The list starts empty but not null, since Candles() dereferences it even before the first load.
ChartCandles::ChartCandles(ICandleLoader& loader, FetchFunction fetch, DelayFunction delay, Clock clock, Logger logger)
    : loader_(loader),
      fetch_(std::move(fetch)),
      delay_(std::move(delay)),
      clock_(std::move(clock)),
      logger_(std::move(logger)),
      candles_(std::make_shared<std::vector<CandleDto>>()),
      slots_(ChartSlots::Empty()) {}

// Fills hold their own share of this flag and read it on resuming, before they touch any member.
ChartCandles::~ChartCandles() { *alive_ = false; }

std::vector<CandleDto> ChartCandles::MergeRememberedLive(std::vector<CandleDto> copy) const {
    if (!series_) return copy;
    for (const auto& [series, open] : openCandles_) {
        if (series == *series_ && !copy.empty() && copy.back().OpenTime() < open.OpenTime()) {
            copy.push_back(open);
            // Dropping the oldest makes room for the appended bar: with a limit of 500, a list of
            // 501 goes back to 500.
            if (static_cast<std::size_t>(std::max(0, series_->Limit)) < copy.size()) copy.erase(copy.begin());
        }
    }
    // Minutes are kept per market, not per timeframe, so minutes seen while another timeframe was
    // shown reach this one too.
    if (const auto found = liveMinutes_.find(series_->MarketKey()); found != liveMinutes_.end()) {
        for (const CandleDto& minute : found->second) {
            CandleMerge::ApplyLive(copy, series_->Timeframe, minute);
        }
    }
    return copy;
}

void ChartCandles::RememberLiveMinute(const ChartMarket& market, const CandleDto& candle) {
    std::vector<CandleDto>& minutes = liveMinutes_[market];
    std::erase_if(minutes, [&](const CandleDto& c) { return c.OpenTime() == candle.OpenTime(); });
    minutes.push_back(candle);
    std::stable_sort(minutes.begin(), minutes.end(),
                     [](const CandleDto& a, const CandleDto& b) { return a.OpenTime() < b.OpenTime(); });
    if (minutes.size() > RememberedMinutes) {
        minutes.erase(minutes.begin(), minutes.end() - static_cast<std::ptrdiff_t>(RememberedMinutes));
    }
}

// A fresh vector leaves the list that earlier changes share untouched, unlike a live candle, which
// edits the shared list in place. NewList comes before PublishCurrent so that a handler reading
// Revision() sees the new number.
void ChartCandles::Publish(std::vector<CandleDto> list, bool isNewSet, bool refit) {
    candles_ = std::make_shared<std::vector<CandleDto>>(std::move(list));
    NewList();
    PublishCurrent(isNewSet, refit);
}

void ChartCandles::NewList() {
    ++revision_;
    changedFrom_ = 0;
}

// changedFrom_ describes just the latest change, so the short check holds only one revision on:
// fitted at 7 and now at 8 compares from changedFrom_, while at 9 it compares from 0.
bool ChartCandles::SlotsFitCandles() {
    if (slotsBasis_ != slotBasis_ || slotTimes_.size() != candles_->size()) return false;
    // The open times fitted at the revision before: only the changed candles can differ.
    const std::size_t from = slotsFitRevision_ != 0 && slotsFitRevision_ + 1 == revision_ ? changedFrom_ : 0;
    for (std::size_t i = from; i < slotTimes_.size(); ++i) {
        if (slotTimes_[i] != (*candles_)[i].OpenTime().Ticks()) return false;
    }
    slotsFitRevision_ = revision_;
    return true;
}

void ChartCandles::PublishCurrent(bool isNewSet, bool refit) {
    if (!series_) {
        slots_ = ChartSlots::Empty();
        slotsBasis_.reset();
    } else if (!SlotsFitCandles()) {
        slots_ = ChartSlots::Build(*candles_, series_->Timeframe, knownMissing_);
        slotTimes_.resize(candles_->size());
        for (std::size_t i = 0; i < slotTimes_.size(); ++i) slotTimes_[i] = (*candles_)[i].OpenTime().Ticks();
        slotsBasis_ = slotBasis_;
        slotsFitRevision_ = revision_;
    }
    // The unfinished last bar is saved per series so that a later load of the same series can
    // append it when its data ends earlier.
    if (series_ && !candles_->empty() && !candles_->back().IsFinalized()) {
        const auto found = std::find_if(openCandles_.begin(), openCandles_.end(),
                                        [&](const auto& entry) { return entry.first == *series_; });
        if (found != openCandles_.end()) {
            found->second = candles_->back();
        } else {
            openCandles_.emplace_back(*series_, candles_->back());
        }
    }
    const ChartCandlesChange change{candles_, slots_, isNewSet, refit};
    // The handlers run inside this call and must not add another handler, as that could invalidate
    // the loop over handlers_.
    for (const auto& handler : handlers_) handler(change);
}

QCoro::Task<ChartLoadOutcome> ChartCandles::LoadAsync(ChartSeries series, BeforeDraw beforeDraw) {
    const std::uint32_t generation = ++loadGeneration_;
    series_ = series;
    // An empty list makes live candles return early until the first draw, so none is drawn into a
    // series still loading; finalized ones are still remembered.
    candles_ = std::make_shared<std::vector<CandleDto>>();
    NewList();
    knownMissing_.clear();
    // Gaps confirmed for the old series mean nothing here; the raised basis forces new slots at
    // the next publish.
    ++slotBasis_;
    QElapsedTimer watch;
    watch.start();
    const ChartLoadOutcome superseded;

    auto loading =
        loader_.LoadCacheFirstAsync(series.Exchange, series.Symbol, series.Timeframe, series.Market, series.Limit);
    std::optional<CacheFirstCandles> answer = co_await loading;
    if (loadGeneration_ != generation) co_return superseded;
    if (beforeDraw) {
        auto preparing = beforeDraw();
        co_await preparing;
        if (loadGeneration_ != generation) co_return superseded;
    }

    ChartLoadOutcome outcome;
    bool drawn = false;
    // The cached set is moved, not copied, on its way to the first draw.
    std::optional<std::vector<CandleDto>> cached;
    if (answer && !answer->Cached.empty()) cached = MergeRememberedLive(std::move(answer->Cached));
    const std::int32_t cachedCount = cached ? static_cast<std::int32_t>(cached->size()) : 0;
    if (cached && cached->size() >= 2) {
        Publish(std::move(*cached), true, true);
        drawn = true;
        outcome.DrawnFromCacheMs = watch.elapsed();
    }
    LoadedCandles complete;
    if (answer && answer->Complete) {
        complete = co_await *answer->Complete;
        if (loadGeneration_ != generation) co_return superseded;
    }
    outcome.CompleteMs = watch.elapsed();

    if (complete && complete->size() >= 2 && drawn) {
        // On equal times the complete set wins, while bars that only the drawn list has, such as
        // one opened live during the wait, remain.
        std::vector<CandleDto> merged = CandleMerge::Merge(*candles_, *complete);
        if (!candles_->empty()) {
            const DateTime first = candles_->front().OpenTime();
            // The complete set may reach further back; trimming to the first drawn candle keeps
            // the left end where it was.
            std::erase_if(merged, [&](const CandleDto& c) { return c.OpenTime() < first; });
        }
        // The view is already fitted, hence no refit, and a merge with the same length and end is
        // not published.
        if (merged.size() >= 2 && !CandleMerge::SameEnd(*candles_, merged)) Publish(std::move(merged), true, false);
        outcome.Result = ChartLoadResult::Drawn;
    } else if (complete && complete->size() >= 2) {
        Publish(MergeRememberedLive(*complete), true, true);
        outcome.Result = ChartLoadResult::Drawn;
    } else if (drawn) {
        outcome.Result = ChartLoadResult::Drawn;
    } else {
        outcome.Result = complete ? ChartLoadResult::NotEnoughHistory : ChartLoadResult::Failed;
    }
    CheckUnfinalized(generation);
    outcome.CachedCount = cachedCount;
    outcome.CompleteCount = complete ? static_cast<std::int32_t>(complete->size()) : 0;
    co_return outcome;
}

void ChartCandles::ApplyLiveCandle(const ChartMarket& market, const CandleDto& candle) {
    // A candle from far ahead of the clock is no market data: taken in, it would open a gap of every
    // bar up to it and hold back every real candle behind it.
    const TimeSpan bar = BarLength(candle);
    DateTime latest = clock_();
    // Two bars of grace: at 10:00:30 a one-minute candle may open up to 10:02:30, so 10:02 passes
    // and 10:03 is dropped.
    for (int i = 0; i < MaxBarsAhead; ++i) latest = latest + bar;
    if (candle.OpenTime() > latest) {
        if (warnedAhead_.insert(market).second) {
            logger_.Warning(
                "Chart candles: dropped a live {Symbol} candle that opens at {OpenTime}, more than two bars ahead "
                "of the clock; later ones of this stream are dropped without a word",
                market.Symbol, candle.OpenTime().ToRoundTripString());
        }
        return;
    }
    if (candle.IsFinalized()) RememberLiveMinute(market, candle);
    const auto last = lastLiveTimes_.find(market);
    // Live candles are taken as one-minute steps: after 10:00, 10:01 is no gap and 10:02 is one.
    const bool gap = last != lastLiveTimes_.end() && candle.OpenTime() > last->second + TimeSpan::FromMinutes(1);
    if (last == lastLiveTimes_.end() || candle.OpenTime() > last->second) lastLiveTimes_[market] = candle.OpenTime();
    if (!series_ || !(series_->MarketKey() == market) || candles_->empty()) return;
    if (const std::optional<std::size_t> changed = CandleMerge::ApplyLiveAt(*candles_, series_->Timeframe, candle)) {
        ++revision_;
        changedFrom_ = *changed;
        PublishCurrent(false, false);
    }
    if (gap) {
        RequestFill(loadGeneration_);
    } else {
        CheckUnfinalized(loadGeneration_);
    }
}

// Collects the gaps in the list plus each unfinished candle except the last, which may still be
// running. A series must be set.
std::vector<DateTime> ChartCandles::UnfinalizedOpenTimes() const {
    std::vector<DateTime> times =
        CandleMerge::MissingOpenTimes(*candles_, series_->Timeframe, static_cast<std::int64_t>(candles_->size()));
    for (std::size_t i = 0; i + 1 < candles_->size(); ++i) {
        if (!(*candles_)[i].IsFinalized()) times.push_back((*candles_)[i].OpenTime());
    }
    // The two sources are mixed, and FillAsync relies on the first entry being the earliest.
    std::sort(times.begin(), times.end());
    return times;
}

void ChartCandles::CheckUnfinalized(std::uint32_t generation) {
    if (!series_ || candles_->size() <= 1) return;
    for (const DateTime time : UnfinalizedOpenTimes()) {
        // Times the server is known to lack are skipped, or each live candle could start a new
        // fill for the same gap.
        if (!knownMissing_.contains(time.Ticks())) {
            RequestFill(generation);
            return;
        }
    }
}

void ChartCandles::RequestFill(std::uint32_t generation) {
    if (fillGeneration_ == generation) return;
    // Set before the call because the coroutine runs at once up to its first wait: a fill that
    // ends there clears the mark, and setting it afterwards would block later fills.
    fillGeneration_ = generation;
    auto filling = FillAsync(generation);
    (void)filling;  // runs on by itself; it catches and logs its own failures
}

QCoro::Task<> ChartCandles::FillAsync(std::uint32_t generation) {
    // The set may go while this waits: everything the waits need is held here, and nothing of the set is
    // touched after a wait once it is gone.
    const std::shared_ptr<const bool> alive = alive_;
    const DelayFunction delay = delay_;
    const FetchFunction fetch = fetch_;
    try {
        // The first attempt goes out at once and the other eight follow pauses of 20 seconds.
        for (int attempt = 0; attempt < MaxFillAttempts; ++attempt) {
            if (attempt > 0) {
                auto pausing = delay(FillPause);
                co_await pausing;
                if (!*alive) co_return;
            }
            if (loadGeneration_ != generation || !series_ || candles_->empty()) break;
            std::vector<DateTime> missing;
            for (const DateTime time : UnfinalizedOpenTimes()) {
                if (!knownMissing_.contains(time.Ticks())) missing.push_back(time);
            }
            if (missing.empty()) break;
            const DateTime first = missing.front();
            const TavlinTimeframe timeframe = series_->Timeframe;
            const std::int64_t length =
                timeframe.IsCalendarBased() ? TimeSpan::TicksPerDay * 30 : timeframe.ToTimeSpan().Ticks();
            // Enough bars to reach now: with first at 10:00, 10:17 on the clock and five-minute
            // bars, 17 / 5 gives 3 and the result is 5, covering 10:00 to 10:15 with one to spare.
            const auto count = static_cast<std::int32_t>(
                std::min<std::int64_t>((clock_().Ticks() - first.Ticks()) / length + 2, 5000));
            const ChartSeries series = *series_;
            auto fetching = fetch(series, first, count);
            const LoadedCandles fetched = co_await fetching;
            if (!*alive) co_return;
            if (loadGeneration_ != generation || candles_->empty()) break;
            if (fetched && !fetched->empty()) {
                // A full answer that starts after first holds newer bars but not the start of the
                // gap; merging it could leave a hole, so it replaces the set.
                if (static_cast<std::int64_t>(fetched->size()) >= count && fetched->front().OpenTime() > first) {
                    logger_.Information(
                        "Chart candles: {Symbol} {Tf} was further behind than the chart is wide — showing the newest",
                        series.Symbol, timeframe.Value());
                    Publish(MergeRememberedLive(*fetched), true, true);
                    continue;
                }
                std::vector<CandleDto> filled = CandleMerge::FillMissed(*candles_, *fetched);
                if (filled != *candles_) {
                    logger_.Information(
                        "Chart candles: filled in {Count} missing {Tf} candle(s) on {Symbol}",
                        static_cast<std::int64_t>(filled.size()) - static_cast<std::int64_t>(candles_->size()),
                        timeframe.Value(), series.Symbol);
                    Publish(std::move(filled), false, false);
                }
            }
            const std::vector<DateTime> still = UnfinalizedOpenTimes();
            if (still.empty()) break;
            std::optional<DateTime> lastFinal;
            if (fetched) {
                for (auto it = fetched->rbegin(); it != fetched->rend(); ++it) {
                    if (it->IsFinalized()) {
                        lastFinal = it->OpenTime();
                        break;
                    }
                }
            }
            std::int64_t confirmed = 0;
            if (lastFinal) {
                for (const DateTime time : still) {
                    // The server has a final candle beyond this time yet sent no final one for it,
                    // so it is settled as missing. With 10:05 and 10:15 still open and the last
                    // final candle at 10:10, 10:05 is settled and 10:15 is tried again.
                    if (time < *lastFinal && knownMissing_.insert(time.Ticks()).second) {
                        ++confirmed;
                        ++slotBasis_;
                    }
                }
            }
            if (confirmed > 0) {
                logger_.Information(
                    "Chart candles: {Symbol} {Tf} still misses {Count} candle(s) — the server has none for them",
                    series.Symbol, timeframe.Value(), confirmed);
                // The list is the same, but the raised basis makes the slots take in the confirmed
                // gaps.
                PublishCurrent(false, false);
            }
            if (std::all_of(still.begin(), still.end(),
                            [&](DateTime time) { return knownMissing_.contains(time.Ticks()); })) {
                break;
            }
        }
    } catch (const std::exception& error) {
        if (!*alive) co_return;
        logger_.Information("Chart candles: filling in failed ({Error})", error.what());
    }
    // A fill of a newer load may hold the mark by now, and that one must stay.
    if (fillGeneration_ == generation) fillGeneration_ = 0;
}

}  // namespace tavlin
