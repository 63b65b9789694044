/*
 * Replays a strategy over a candle list bar by bar and returns its trades, equity curve, open
 * position, benchmark and series. Run reads the candles into columns, checks their order and
 * computes the indicator series before the loop. In the loop a bar passes through a fixed chain:
 * waiting entry, exit at the open, stop or target, signal, funding, valuation. A signal is judged
 * with the bar's close and carried to the next bar by Pending or ExitAtNextOpen in RunState.
 * Afterwards the columns are moved into the result, so whatever reads them has to run before that.
 */
#include "backtesting/engine/run/Backtest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/run/Position.h"
#include "backtesting/strategy/evaluation/ResolvedSeriesTable.h"
#include "backtesting/strategy/evaluation/SideAnswers.h"
#include "backtesting/strategy/model/Strategy.h"
#include "core/errors/Errors.h"
#include "indicators/catalogue/IIndicator.h"
#include "indicators/catalogue/PriceSeries.h"
#include "indicators/service/RecycledVectors.h"

namespace tavlin {

namespace {

// Funding, other timeframes and finer candles need the bar's length; a candle read without one cannot
// say it.
const TavlinTimeframe& TimeframeOf(const CandleDto& candle) {
    if (!candle.TimeFrame()) {
        throw InvalidOperationError("The candle at " + candle.OpenTime().ToRoundTripString() + " has no timeframe.");
    }
    return *candle.TimeFrame();
}

// Every bar is paired with the indicator value of the same position, and the indicators put their
// points in time order: a list out of that order, or with two candles at one time, would pair bars with
// other bars' values without a word.
void RequireTimeOrder(const DateTime* times, std::size_t count, const std::string& listName) {
    // Starts at the second entry, so a list of none or one passes. The comparison is strict, and
    // the first pair that breaks it ends the run with both times in the message.
    for (std::size_t i = 1; i < count; ++i) {
        if (times[i].Ticks() > times[i - 1].Ticks()) continue;
        throw ArgumentError(listName + " must be in ascending order of open time, each time once: the candle at " +
                            times[i].ToRoundTripString() + " (index " + std::to_string(i) +
                            ") does not come after the one at " + times[i - 1].ToRoundTripString() + ".");
    }
}

// Prices that are NaN must stay NaN through min and max, as a fill at a NaN price is no fill at the open.
double MinPropagatingNaN(double a, double b) {
    // Comparisons with NaN are false, so without this test a NaN in a would be dropped and b
    // returned as if it were the smaller price.
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
    return a < b ? a : b;
}

double MaxPropagatingNaN(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
    return a > b ? a : b;
}

// The bar length of the candles' timeframe, resolved once per run of equal timeframes: looking a code
// up costs more than the rest of a bar.
class BarLength {
public:
    // The candle's end: one bar after its open (calendar months for "1M").
    DateTime EndOf(const CandleDto& candle) {
        // Resolve has to come first: calendar_ and ticks_ describe the last timeframe seen, which
        // need not be this candle's.
        Resolve(TimeframeOf(candle));
        return calendar_ ? candle.OpenTime().AddMonths(1) : candle.OpenTime().AddTicks(ticks_);
    }
    // Hours per bar with "1M" counted as 30 days.
    double ApproximateHours(const CandleDto& candle) {
        Resolve(TimeframeOf(candle));
        return approximateHours_;
    }
    // The bar's span for finding its finer candles: the month's own length for "1M".
    TimeSpan WindowSpan(const CandleDto& candle) {
        Resolve(TimeframeOf(candle));
        // A "1M" candle opened on 1 February 2023 gets 28 days here, while ApproximateHours gives
        // 720 hours for it.
        return calendar_ ? candle.OpenTime().AddMonths(1) - candle.OpenTime() : TimeSpan(ticks_);
    }

private:
    // Costs one comparison while the timeframe stays the same. An object fed from two lists in
    // turn would resolve at each switch, which is why BuildTimeframeIndex keeps one per list.
    void Resolve(const TavlinTimeframe& timeframe) {
        if (resolved_ && timeframe == code_) return;
        code_ = timeframe;
        calendar_ = timeframe.IsCalendarBased();
        const TimeSpan approximate = timeframe.ApproximateSpan();
        // A calendar month has no fixed tick count. EndOf and WindowSpan test calendar_ before
        // they read ticks_, so the 0 is not used as a length.
        ticks_ = calendar_ ? 0 : approximate.Ticks();
        // Both sides become double before the division, so bars shorter than an hour keep their
        // fraction: 15 minutes give 0.25.
        approximateHours_ = static_cast<double>(approximate.Ticks()) / static_cast<double>(TimeSpan::TicksPerHour);
        resolved_ = true;
    }

    TavlinTimeframe code_;
    // Keeps the first call from being skipped should its timeframe equal the default code_.
    bool resolved_ = false;
    bool calendar_ = false;
    std::int64_t ticks_ = 0;
    double approximateHours_ = 0;
};

// The codes compared character by character: a library comparison costs a call for two or three
// characters.
bool SameCode(const TavlinTimeframe& a, const TavlinTimeframe& b) {
    // The lengths are compared first, so the loop can index both strings with one counter.
    const std::string& x = a.Value();
    const std::string& y = b.Value();
    if (x.size() != y.size()) return false;
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (x[k] != y[k]) return false;
    }
    return true;
}

std::shared_ptr<const std::vector<DateTime>> OpenTimes(const std::vector<CandleDto>& candles) {
    std::vector<DateTime> times = detail::RecycledVectors<DateTime>::Take(candles.size());
    for (const CandleDto& candle : candles) times.push_back(candle.OpenTime());
    return detail::RecycledVectors<DateTime>::Share(std::move(times));
}

// Buy-and-hold of the whole capital from the candle of the first entry on; empty without any entry.
// Read from the run's columns (open times, opens, closes), not from the candles.
std::vector<EquityPoint> BuildBenchmark(const CandleColumns& columns, const Strategy& strategy,
                                        const std::vector<Trade>& trades,
                                        const std::optional<OpenPositionInfo>& openPosition) {
    std::vector<EquityPoint> curve;
    std::optional<DateTime> start;
    // Only one position is open at a time and trades are stored as they close, so the first trade
    // also has the earliest entry. The open position counts only when nothing has closed.
    if (!trades.empty()) {
        start = trades.front().EntryTime;
    } else if (openPosition) {
        start = openPosition->EntryTime;
    }
    if (!start) return curve;
    const std::size_t count = columns.Size();
    const DateTime* const times = columns.Times();
    const double* const close = columns.CloseColumn();
    // Entries carry the open time of the bar that filled them, so an exact match is looked for.
    // Without one, first equals count and the curve stays empty.
    const std::size_t first = static_cast<std::size_t>(std::find(times, times + count, *start) - times);
    if (first == count) return curve;

    const double capital = strategy.InitialCapital;
    // Bought at that candle's open with slippage, after the taker fee: capital 1000, fee rate
    // 0.001, open 100 and slippage 0.01 give a budget of 999, a price of 101 and a quantity of
    // about 9.891.
    const double buyPrice = columns.OpenColumn()[first] * (1 + strategy.SlippageRate);
    const double budget = capital - capital * strategy.TakerFeeRate;
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // amounts.
    if (!(budget > 0) || !(buyPrice > 0)) return curve;
    const double quantity = budget / buyPrice;
    curve = detail::RecycledVectors<EquityPoint>::Take(count);
    curve.resize(count);
    // Bars before the purchase show the untouched capital, which keeps the curve as long as the
    // candle list. From the purchase on it is quantity times close, with no selling cost taken
    // off.
    for (std::size_t i = 0; i < count; ++i) curve[i] = {times[i], i < first ? capital : quantity * close[i]};
    return curve;
}

// The readers of each point record's components, in the order of its key suffixes: reading members
// directly keeps the split free of a virtual call and a value list per point.
template <class TPoint>
struct PointReaders;
// AddPointsOf pairs reader k with key suffix k. Its static_assert compares the counts alone, so
// two readers in the wrong order would still compile and file their values under each other's
// keys.
template <>
struct PointReaders<IndicatorPoint> {
    static constexpr std::tuple List{[](const IndicatorPoint& p) { return p.Value(); }};
};
template <>
struct PointReaders<MacdPoint> {
    static constexpr std::tuple List{[](const MacdPoint& p) { return p.Macd(); },
                                     [](const MacdPoint& p) { return p.Signal(); },
                                     [](const MacdPoint& p) { return p.Histogram(); }};
};
template <>
struct PointReaders<BollingerBandPoint> {
    static constexpr std::tuple List{[](const BollingerBandPoint& p) { return p.Upper(); },
                                     [](const BollingerBandPoint& p) { return p.Middle(); },
                                     [](const BollingerBandPoint& p) { return p.Lower(); }};
};
template <>
struct PointReaders<DonchianPoint> {
    static constexpr std::tuple List{[](const DonchianPoint& p) { return p.Upper(); },
                                     [](const DonchianPoint& p) { return p.Middle(); },
                                     [](const DonchianPoint& p) { return p.Lower(); }};
};
template <>
struct PointReaders<AdxPoint> {
    static constexpr std::tuple List{[](const AdxPoint& p) { return p.Adx(); },
                                     [](const AdxPoint& p) { return p.Pdi(); },
                                     [](const AdxPoint& p) { return p.Mdi(); }};
};
template <>
struct PointReaders<StochasticPoint> {
    static constexpr std::tuple List{[](const StochasticPoint& p) { return p.K(); },
                                     [](const StochasticPoint& p) { return p.D(); }};
};
template <>
struct PointReaders<StochRsiPoint> {
    static constexpr std::tuple List{[](const StochRsiPoint& p) { return p.K(); },
                                     [](const StochRsiPoint& p) { return p.D(); }};
};
template <>
struct PointReaders<TavlinTidePoint> {
    // Eleven readers laid out two to a row; their tuple order runs left to right, then down.
    static constexpr std::tuple List{
        [](const TavlinTidePoint& p) { return p.Wave1(); },     [](const TavlinTidePoint& p) { return p.Wave2(); },
        [](const TavlinTidePoint& p) { return p.MoneyFlow(); }, [](const TavlinTidePoint& p) { return p.Rsi(); },
        [](const TavlinTidePoint& p) { return p.StochK(); },    [](const TavlinTidePoint& p) { return p.StochD(); },
        [](const TavlinTidePoint& p) { return p.BuySignal(); }, [](const TavlinTidePoint& p) { return p.SellSignal(); },
        [](const TavlinTidePoint& p) { return p.GoldBuy(); },   [](const TavlinTidePoint& p) { return p.BullDiv(); },
        [](const TavlinTidePoint& p) { return p.BearDiv(); }};
};

// The fold writes one value per component for each point, so the points are walked once: a
// MacdPoint fills columns 0, 1 and 2 at index n. Values are assigned by index, so the columns must
// already have the length of points.
template <class TPoint, std::size_t... K>
void FillColumns(const std::vector<TPoint>& points, std::array<SeriesValues, sizeof...(K)>& columns,
                 std::index_sequence<K...>) {
    for (std::size_t n = 0; n < points.size(); ++n) {
        ((columns[K][n] = std::get<K>(PointReaders<TPoint>::List)(points[n])), ...);
    }
}

// The points of one record type split into their component series; false when the points are of
// another type.
template <class TPoint>
bool AddPointsOf(SeriesDictionary& dictionary, const std::string& label, const IndicatorPointList& list) {
    // TryGet gives null for points of another type, and the false result lets AddIndicatorSeries
    // go on to the next type.
    const std::vector<TPoint>* points = list.TryGet<TPoint>();
    if (points == nullptr) return false;
    constexpr std::size_t width = TPoint::KeySuffixes.size();
    static_assert(std::tuple_size_v<decltype(PointReaders<TPoint>::List)> == width);
    std::array<SeriesValues, width> columns;
    for (SeriesValues& column : columns) {
        column = detail::RecycledVectors<std::optional<double>>::Take(points->size());
        // FillColumns assigns and does not append, so the column needs its full length before the
        // call.
        column.resize(points->size());
    }
    FillColumns(*points, columns, std::make_index_sequence<width>());
    for (std::size_t k = 0; k < width; ++k) {
        dictionary[label + std::string(TPoint::KeySuffixes[k])] = std::move(columns[k]);
    }
    return true;
}

}  // namespace

// Keeps the addresses of its arguments, so the candle list and whatever else is passed must
// outlive this object. The last three may be null: indicators are then computed without a cache,
// those on other timeframes are skipped, and bars are judged by the chart candle alone.
Backtest::Backtest(const std::vector<CandleDto>& candles, PointsCache* seriesCache,
                   const TimeframeCandleLists* timeframeCandles, const IntrabarCandles* intrabar)
    : candles_(&candles), seriesCache_(seriesCache), timeframeCandles_(timeframeCandles), intrabar_(intrabar) {}

// Decides whether the bar reaches the order and at what raw price, before slippage. A gap past the
// price fills at the open: a long limit at 100 fills at 98 when the bar opens at 98, and at 100
// when it opens at 102 and falls to 99. A long stop at 100 fills at 103 when the bar opens there.
std::optional<double> Backtest::TryFill(const PendingEntryOrder& order, bool isLong, double open, double high,
                                        double low) {
    const double p = order.TriggerPrice;
    switch (order.OrderType) {
        case OrderType::Market: return open;
        case OrderType::Limit:
            if (isLong) return low <= p ? std::optional(MinPropagatingNaN(p, open)) : std::nullopt;
            return high >= p ? std::optional(MaxPropagatingNaN(p, open)) : std::nullopt;
        case OrderType::Stop:
            if (isLong) return high >= p ? std::optional(MaxPropagatingNaN(p, open)) : std::nullopt;
            return low <= p ? std::optional(MinPropagatingNaN(p, open)) : std::nullopt;
        case OrderType::StopLimit: {
            // With no limit price the trigger serves as the limit. The open must be on the near
            // side of the limit: for a long with trigger 100 and limit 101, a bar that reaches 102
            // fills at 100 from an open of 99, at 100.5 from an open of 100.5, and not at all from
            // an open of 101.5.
            const double x = order.LimitPrice.value_or(p);
            if (isLong) return high >= p && open <= x ? std::optional(open >= p ? open : p) : std::nullopt;
            return low <= p && open >= x ? std::optional(open <= p ? open : p) : std::nullopt;
        }
    }
    // Reached only by a value outside the four cases above; it counts as no fill.
    return std::nullopt;
}

// Prices are set from the close of the signal bar, with the short side mirrored. For a long with
// close 200 and offset 0.01, a limit waits at 198 and a stop at 202; a stop-limit with limit
// offset 0.005 triggers at 202 and has its limit at 203.01.
PendingEntryOrder Backtest::PlaceOrder(const Strategy& strategy, double close) {
    const bool isLong = strategy.Direction == TradeDirection::Long;
    const double off = strategy.EntryOffsetPct;
    // A timeout of 0 or less still leaves the order one bar in which to fill.
    const int bars = std::max(strategy.EntryTimeoutBars, 1);
    switch (strategy.EntryOrderType) {
        // One bar is enough, as TryFill fills a market order at the next open. The close stored as
        // its trigger price is not used for the fill.
        case OrderType::Market: return {OrderType::Market, close, 1, std::nullopt};
        case OrderType::Limit:
            return {OrderType::Limit, isLong ? close * (1 - off) : close * (1 + off), bars, std::nullopt};
        case OrderType::Stop:
            return {OrderType::Stop, isLong ? close * (1 + off) : close * (1 - off), bars, std::nullopt};
        case OrderType::StopLimit: {
            const double lim = strategy.EntryLimitOffsetPct;
            const double trigger = isLong ? close * (1 + off) : close * (1 - off);
            return {OrderType::StopLimit, trigger, bars, isLong ? trigger * (1 + lim) : trigger * (1 - lim)};
        }
    }
    return {strategy.EntryOrderType, close, 1, std::nullopt};
}

// Gives for each chart bar the last candle of the other list that has closed by the bar's end, so
// conditions cannot see values of an unfinished candle. With hourly bars and 4-hour candles from
// 00:00, the 02:00 bar gets -1 and the 03:00 bar, ending at 04:00, gets 0. Both lists must be in
// time order, because next only moves forward.
std::vector<int> Backtest::BuildTimeframeIndex(const std::vector<CandleDto>& chartCandles,
                                               const std::vector<CandleDto>& otherCandles) {
    std::vector<int> index(chartCandles.size(), -1);
    BarLength chartLength;
    BarLength otherLength;
    std::size_t next = 0;  // the first candle of the other list not yet closed
    DateTime nextEnd;
    // The end of the waiting candle is kept across chart bars and worked out again only after next
    // has moved.
    bool nextEndKnown = false;
    for (std::size_t i = 0; i < chartCandles.size(); ++i) {
        const DateTime end = chartLength.EndOf(chartCandles[i]);
        while (next < otherCandles.size()) {
            if (!nextEndKnown) {
                nextEnd = otherLength.EndOf(otherCandles[next]);
                nextEndKnown = true;
            }
            // Strictly later: a candle that ends together with the chart bar counts as closed.
            if (nextEnd > end) break;
            ++next;
            nextEndKnown = false;
        }
        // One step back from the first unclosed candle, which gives -1 while none has closed.
        index[i] = static_cast<int>(next) - 1;
    }
    return index;
}

void Backtest::AddIndicatorSeries(SeriesDictionary& dictionary, const std::string& label,
                                  const IndicatorPointList& points) {
    // Nothing is filed for an empty list; the general path below also relies on this when it reads
    // points[0].
    if (points.empty()) return;
    // The chain stops at the first type that matches, so the points are split once. Point types
    // without readers fall through to the slower path through Values().
    if (AddPointsOf<IndicatorPoint>(dictionary, label, points) || AddPointsOf<MacdPoint>(dictionary, label, points) ||
        AddPointsOf<BollingerBandPoint>(dictionary, label, points) ||
        AddPointsOf<TavlinTidePoint>(dictionary, label, points) || AddPointsOf<AdxPoint>(dictionary, label, points) ||
        AddPointsOf<DonchianPoint>(dictionary, label, points) ||
        AddPointsOf<StochasticPoint>(dictionary, label, points) ||
        AddPointsOf<StochRsiPoint>(dictionary, label, points)) {
        return;
    }
    // The first point fixes the number of columns and their suffixes. A later point with fewer
    // values leaves its remaining entries empty, and values beyond that number are ignored.
    const IndicatorValues first = points[0].Values();
    std::vector<SeriesValues> columns(first.size(), SeriesValues(points.size()));
    for (std::size_t n = 0; n < points.size(); ++n) {
        const IndicatorValues values = points[n].Values();
        const std::size_t count = std::min(values.size(), columns.size());
        for (std::size_t k = 0; k < count; ++k) columns[k][n] = values[k].Value;
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
        dictionary[label + std::string(first[k].KeySuffix)] = std::move(columns[k]);
    }
}

// Files an indicator's components under label plus suffix. Without a cache the class is first
// asked for ready series, and its points are computed only if it has none. With a cache the points
// are kept under cacheKey and split again for each run. That key names the label and the timeframe
// but not the candles, so a cache may serve only runs over the same candle lists.
void Backtest::ComputeSeries(SeriesDictionary& dictionary, ColumnDictionary* columns, const IIndicator& indicator,
                             const std::string& label, CandleList candles, const std::string& cacheKey) const {
    if (seriesCache_ == nullptr) {
        // Without a cache the points would only be split into series: take the series when the class
        // computes them directly.
        if (std::optional<std::vector<IndicatorSeries>> series = indicator.ComputeSeries(candles)) {
            for (IndicatorSeries& component : *series) {
                std::string key = label + std::string(component.KeySuffix);
                if (!component.IsColumns()) {
                    // A component lives in one of the two dictionaries, so an entry of the same
                    // key in the other is removed. The erase has to come before the key is moved
                    // from.
                    if (columns != nullptr) columns->erase(key);
                    dictionary[std::move(key)] = std::move(component.Values);
                } else if (columns != nullptr) {
                    dictionary.erase(key);
                    (*columns)[std::move(key)] = std::move(component.Columns);
                } else {
                    // The caller takes no plain columns, so the values are expanded to optionals
                    // and the number buffer goes back to the pool.
                    SeriesValues& values = dictionary[std::move(key)];
                    values = detail::RecycledVectors<std::optional<double>>::Take(component.Size());
                    for (std::size_t i = 0; i < component.Size(); ++i) values.push_back(component.Columns.At(i));
                    detail::RecycledVectors<double>::Give(std::move(component.Columns.Values));
                }
            }
            return;
        }
        AddIndicatorSeries(dictionary, label, indicator.Compute(candles));
        return;
    }
    auto cached = seriesCache_->find(cacheKey);
    // Compute runs only on a miss; later runs with this cache find the points here.
    if (cached == seriesCache_->end()) cached = seriesCache_->emplace(cacheKey, indicator.Compute(candles)).first;
    AddIndicatorSeries(dictionary, label, cached->second);
}

// One bar's open time and prices, read from the run's columns: the candle itself (136 bytes) is reached
// only for its timeframe (funding) and its finer candles.
struct Backtest::Bar {
    // A reference, so a Bar must not outlive its candle. FindExit and Run fill the fields by
    // position, and since the four prices share a type, a changed order would compile and mix them
    // up.
    const CandleDto& Candle;
    DateTime OpenTime;
    double Open;
    double High;
    double Low;
    double Close;
};

template <class TVisit>
bool Backtest::WalkFinerWindow(const CandleDto& candle, TVisit&& visit) const {
    // FindExitIn reads false as "no finer candle settled it", so with no finer candles the
    // decision falls to the chart candle.
    if (intrabar_ == nullptr || intrabar_->Empty()) return false;
    BarLength length;
    return intrabar_->VisitWithin(candle.OpenTime(), length.WindowSpan(candle), visit);
}

ExitHit Backtest::FindExit(const CandleDto& candle, bool entryInside, double rawFillPrice,
                           const ExitLevels& levels) const {
    // Packs the candle into a Bar so that a single candle and the bar loop go through the same
    // rules.
    return FindExitIn({candle, candle.OpenTime(), candle.Open(), candle.High(), candle.Low(), candle.Close()},
                      entryInside, rawFillPrice, levels);
}

// A position held from the open can be hit anywhere in the bar, so the whole range counts. One
// filled inside the bar can be hit only after its fill, so the finer candles are first searched
// for the entry and then for the exit.
ExitHit Backtest::FindExitIn(const Bar& bar, bool entryInside, double rawFillPrice, const ExitLevels& levels) const {
    const CandleDto& candle = bar.Candle;  // only for its finer candles
    if (!entryInside) {
        const ExitHit hit = levels.ResolveBar(bar.Open, bar.High, bar.Low);
        // No level reached, or one whose order is not in doubt: the chart candle's answer is final
        // and the finer candles are not read.
        if (!hit.Found || !hit.StopAssumed) return hit;
        // Both levels lie in the candle: the first finer candle that reaches one tells which came first.
        ExitHit settled;
        const bool found = WalkFinerWindow(candle, [&](const IntrabarCandle& finer) {
            settled = levels.ResolveBar(finer.Open, finer.High, finer.Low);
            settled.CheckedInside = finer.Span;
            return settled.Found;
        });
        // If no finer candle reaches a level, the chart candle's answer stands, with its
        // StopAssumed mark.
        return found ? settled : hit;
    }

    // The entry filled inside the candle at F: find the finer candle that reached F, then go on from there.
    const double fill = rawFillPrice;
    // Tells from which side the price came to the fill: with an open of 105 and a fill of 100 it
    // had to fall, so the first finer candle with a low of 100 or less holds the entry. The raw
    // price is used because the slipped one can lie outside the bar's range.
    const bool openedAbove = bar.Open > fill;
    bool entryReached = false;
    // Starts at the lowest value, so the first finer candle visited sets it.
    std::int64_t coveredUntil = std::numeric_limits<std::int64_t>::min();
    ExitHit settled;
    const bool found = WalkFinerWindow(candle, [&](const IntrabarCandle& finer) {
        coveredUntil = std::max(coveredUntil, finer.OpenTime.Ticks() + finer.Span.Ticks());
        if (!entryReached) {
            entryReached = openedAbove ? finer.Low <= fill : finer.High >= fill;
            if (!entryReached) return false;
            // The open of this finer candle came before the fill, and its high or low may have
            // too. So it is judged by ResolveAfterEntry, which gets no open, while the candles
            // after it are judged whole.
            settled = levels.ResolveAfterEntry(finer.Close, finer.High, finer.Low);
        } else {
            settled = levels.ResolveBar(finer.Open, finer.High, finer.Low);
        }
        settled.CheckedInside = finer.Span;
        return settled.Found;
    });
    if (found) return settled;
    if (entryReached) {
        // Finer candles that stop short of the bar's end leave its last part unknown: judge that part
        // by the chart candle rather than report that nothing happened.
        BarLength length;
        const std::int64_t barEnd = bar.OpenTime.Ticks() + length.WindowSpan(candle).Ticks();
        // The finer candles reached the end of the bar without an exit, so there was none. If an
        // hourly bar opened at 00:00 is covered only up to 00:40, the chart candle decides below.
        // It also decides when no finer candle reached the fill.
        if (coveredUntil >= barEnd) return ExitHit::None();
    }
    return levels.ResolveAfterEntry(bar.Close, bar.High, bar.Low);
}

// The chart candles' columns in vectors of their own: the bar loop and the indicators read them, and the
// result's price series share them afterwards instead of holding copies.
struct Backtest::RunColumns {
    explicit RunColumns(std::size_t count)
        : Times(detail::RecycledVectors<DateTime>::Take(count)),
          Open(detail::RecycledVectors<double>::Take(count)),
          High(detail::RecycledVectors<double>::Take(count)),
          Low(detail::RecycledVectors<double>::Take(count)),
          Close(detail::RecycledVectors<double>::Take(count)),
          Volume(detail::RecycledVectors<double>::Take(count)) {}
    // The columns are read through pointers during the run, and the destructor gives the buffers
    // away, so there must be one owner. Declaring these also leaves the class without a move.
    RunColumns(const RunColumns&) = delete;
    RunColumns& operator=(const RunColumns&) = delete;
    // What was not handed on goes back to the pool.
    ~RunColumns() {
        detail::RecycledVectors<DateTime>::Give(std::move(Times));
        for (std::vector<double>* column : {&Open, &High, &Low, &Close, &Volume}) {
            detail::RecycledVectors<double>::Give(std::move(*column));
        }
    }

    std::vector<DateTime> Times;
    std::vector<double> Open;
    std::vector<double> High;
    std::vector<double> Low;
    std::vector<double> Close;
    std::vector<double> Volume;
};

// Every series the conditions read, computed once for the run.
struct Backtest::PreparedSeries {
    // A chart component is held here as optional values or in ChartColumns as plain numbers with
    // presence flags, depending on what the indicator delivers.
    SeriesDictionary Chart;
    ColumnDictionary ChartColumns;
    // Filled together with Indexes, so a timeframe has both its series and its map from chart
    // bars, or neither.
    TimeframeSeriesDictionary Timeframes;
    TimeframeIndexDictionary Indexes;
};

// What changes from bar to bar: the account, the order and position, and what the run has recorded.
struct Backtest::RunState {
    explicit RunState(double capital) : Cash(capital) {}

    // A long entry takes its whole allocation out of Cash and the sale brings the proceeds back. A
    // short entry takes out just the fee, and the gain or loss is added on closing. ClosePosition
    // and MarkToMarket depend on this difference.
    double Cash;
    std::optional<Position> Open;
    // At most one order waits at a time; ActOnSignal places none while this is set or a position
    // is open.
    std::optional<PendingEntryOrder> Pending;
    bool ExitAtNextOpen = false;
    // Set for the bar whose entry filled away from its open, at the raw fill price.
    bool EntryInside = false;
    // Has a meaning only while EntryInside is true; Run resets both at the start of each bar.
    double RawFill = 0;
    std::vector<Trade> Trades;
    std::vector<EquityPoint> Equity;
    BarLength FundingLength;
    // Set when every candle has one timeframe: the hours of each bar for funding, read once.
    std::optional<double> UniformHours;
    // Whether the entry side and the exit side hold at each bar, when they could be worked out before
    // the loop (SideAnswers); null: judged at the bar.
    const std::uint8_t* EntryHolds = nullptr;
    // Both pointers look into vectors owned by Run, which have to stay alive and unchanged during
    // the loop.
    const std::uint8_t* ExitHolds = nullptr;
};

// Collects the series the strategy asks for, skipping labels that are already filed. Series on
// another timeframe keep that timeframe's own length and are linked to chart bars through Indexes.
Backtest::PreparedSeries Backtest::ComputeAllIndicators(const Strategy& strategy,
                                                        const CandleColumns& chartColumns) const {
    const std::vector<CandleDto>& candles = *candles_;
    PreparedSeries series;
    // The price series are read from the run's columns (BarContext::PriceColumns), not filed here.
    // The columns of another timeframe's candles, copied once for all its indicators.
    std::unordered_map<TavlinTimeframe, CandleColumns> timeframeColumns;
    for (const auto& [indicator, timeframe] : strategy.RequiredSeries()) {
        if (!indicator) continue;
        const std::string label = indicator->Label();
        if (!timeframe) {
            if (PriceSeries::KeyIndex(label) >= 0 || series.Chart.contains(label) ||
                series.ChartColumns.contains(label)) {
                continue;
            }
            if (seriesCache_ != nullptr && seriesCache_->contains(label)) {
                // The points are already cached and nothing will be computed, so the candles are
                // passed without columns.
                ComputeSeries(series.Chart, &series.ChartColumns, *indicator, label, candles, label);
                continue;
            }
            ComputeSeries(series.Chart, &series.ChartColumns, *indicator, label,
                          CandleList(candles).WithColumns(&chartColumns), label);
            continue;
        }
        // With no candles for the timeframe, the indicator is left out without an error.
        if (timeframeCandles_ == nullptr) continue;
        const auto other = timeframeCandles_->find(*timeframe);
        if (other == timeframeCandles_->end() || other->second.empty()) continue;
        // The first indicator on a timeframe pays for the columns, the order check and the index;
        // the others on it reuse them. The check comes before BuildTimeframeIndex, whose single
        // forward pass needs sorted candles.
        if (!series.Indexes.contains(*timeframe)) {
            const CandleColumns& columns =
                timeframeColumns.try_emplace(*timeframe, CandleColumns::Shared(other->second)).first->second;
            RequireTimeOrder(columns.Times(), columns.Size(), "The " + timeframe->Value() + " candles");
            series.Indexes.emplace(*timeframe, BuildTimeframeIndex(candles, other->second));
            series.Timeframes.emplace(*timeframe, SeriesDictionary{});
        }
        SeriesDictionary& dictionary = series.Timeframes[*timeframe];
        if (dictionary.contains(label)) continue;
        // The suffix keeps a label used on the chart and on another timeframe apart in the shared
        // cache: label "X" becomes "X@4h" on "4h".
        const std::string cacheKey = label + "@" + timeframe->Value();
        if (seriesCache_ != nullptr && seriesCache_->contains(cacheKey)) {
            // Null because PreparedSeries has no column dictionary for other timeframes;
            // ComputeSeries then delivers optionals.
            ComputeSeries(dictionary, nullptr, *indicator, label, other->second, cacheKey);
            continue;
        }
        ComputeSeries(dictionary, nullptr, *indicator, label,
                      CandleList(other->second).WithColumns(&timeframeColumns.at(*timeframe)), cacheKey);
    }
    return series;
}

void Backtest::ClosePosition(RunState& state, double exitPrice, double feeRate, ExitReason reason, DateTime exitTime) {
    // A reference into state.Open, so the reset has to stay the last step.
    const Position& position = *state.Open;
    const double exitFee = feeRate * (position.Quantity * exitPrice);
    state.Trades.push_back(position.ToTrade(exitTime, reason, exitPrice, exitFee));
    // The long side returns the proceeds, the short side the gain or loss, as its notional never
    // left Cash. With 2 units, an entry at 100 and a fee of 1, a long closed at 110 adds 219 and a
    // short closed at 90 adds 19.
    state.Cash += position.Direction == TradeDirection::Long
                      ? position.Quantity * exitPrice - exitFee
                      : (position.EntryPrice - exitPrice) * position.Quantity - exitFee;
    state.Open.reset();
}

void Backtest::FillPendingOrder(const Strategy& strategy, RunState& state, const Bar& bar) {
    if (!state.Pending || state.Open) return;
    const bool isLong = strategy.Direction == TradeDirection::Long;
    const double open = bar.Open;
    PendingEntryOrder& pending = *state.Pending;
    const std::optional<double> fill = TryFill(pending, isLong, open, bar.High, bar.Low);
    if (!fill) {
        // The bar just missed counts as used: an order with 1 bar left is dropped now, and one
        // placed with 3 is dropped after its third miss.
        if (pending.BarsRemaining - 1 <= 0) {
            state.Pending.reset();
        } else {
            pending.BarsRemaining -= 1;
        }
        return;
    }
    const double raw = *fill;
    const double slippage = strategy.SlippageRate;
    // Slippage works against the trade: a long buys higher, a short sells lower.
    const double entryPrice = isLong ? raw * (1 + slippage) : raw * (1 - slippage);
    // Only a plain limit order pays the maker rate; a stop-limit pays the taker rate like market
    // and stop orders.
    const double feeRate = pending.OrderType == OrderType::Limit ? strategy.MakerFeeRate : strategy.TakerFeeRate;
    // The fee comes out of the allocation, not on top of it. With Cash 1000, size 0.5, fee rate
    // 0.001 and price 100, the allocation is 500, the fee 0.5 and the quantity 4.995. Cash becomes
    // 500 for a long and 999.5 for a short.
    const double allocation = state.Cash * strategy.PositionSizePct;
    const double entryFee = feeRate * allocation;
    if (allocation - entryFee > 0) {
        state.Cash -= isLong ? allocation : entryFee;
        state.Open =
            Position{entryPrice, (allocation - entryFee) / entryPrice, entryFee, 0, strategy.Direction, bar.OpenTime};
        // A fill at the open holds the position for the whole bar. Any other fill makes
        // ExitAtStopOrTarget look only at what came after it.
        if (raw != open) {  // NaN included
            state.EntryInside = true;
            state.RawFill = raw;
        }
    }
    // The order is used up even when the allocation left nothing to buy with.
    state.Pending.reset();
}

// Carries out the exit signalled on an earlier bar. It has to run before ExitAtStopOrTarget, or
// this bar's range could close a position that was already due to leave at the open.
void Backtest::ExitAtOpen(const Strategy& strategy, RunState& state, const Bar& bar) {
    if (!state.ExitAtNextOpen) return;
    if (state.Open) {
        const double open = bar.Open;
        const double slippage = strategy.SlippageRate;
        const double exitPrice =
            strategy.Direction == TradeDirection::Long ? open * (1 - slippage) : open * (1 + slippage);
        ClosePosition(state, exitPrice, strategy.TakerFeeRate, ExitReason::Condition, bar.OpenTime);
    }
    // Cleared with or without a position, so that the flag cannot reach a later one.
    state.ExitAtNextOpen = false;
}

void Backtest::ExitAtStopOrTarget(const Strategy& strategy, RunState& state, const Bar& bar) const {
    if (!state.Open || !(strategy.StopLossPct.has_value() || strategy.TakeProfitPct.has_value())) return;
    // The levels are measured from the entry price with slippage included, not from the raw fill.
    const ExitLevels levels = ExitLevels::For(state.Open->EntryPrice, state.Open->Direction, strategy);
    const ExitHit hit = FindExitIn(bar, state.EntryInside, state.RawFill, levels);
    if (!hit.Found) return;
    const double slippage = strategy.SlippageRate;
    const double exitPrice =
        strategy.Direction == TradeDirection::Long ? hit.Price * (1 - slippage) : hit.Price * (1 + slippage);
    // A stop pays the taker rate and a target the maker rate, while slippage has been applied to
    // both.
    ClosePosition(state, exitPrice, hit.IsStop ? strategy.TakerFeeRate : strategy.MakerFeeRate,
                  hit.IsStop ? ExitReason::StopLoss : ExitReason::TakeProfit, bar.OpenTime);
    // ClosePosition has just appended this trade; the details of the hit are known only here, so
    // they are added afterwards.
    Trade& trade = state.Trades.back();
    trade.StopAssumed = hit.StopAssumed;
    trade.CheckedInside = hit.CheckedInside;
    trade.EntryCandle = state.EntryInside;
}

// Runs after the fills and exits, so it sees the position as it stands at the close. An order or
// exit set here first takes effect on the next bar, which keeps a signal from trading at prices
// earlier than itself.
void Backtest::ActOnSignal(const Strategy& strategy, RunState& state, BarContext& context, std::size_t index,
                           const Bar& bar) {
    context.Index = static_cast<int>(index);
    context.InPosition = state.Open.has_value();
    context.EntryPrice = state.Open ? state.Open->EntryPrice : 0.0;
    // Strategy::EvaluateSignal's answer, read from the side's answers when they were worked out ahead.
    const std::uint8_t* const holds = context.InPosition ? state.ExitHolds : state.EntryHolds;
    const int signal = holds == nullptr     ? strategy.EvaluateSignal(context.InPosition, context)
                       : holds[index] == 0  ? StrategySignal::None
                       : context.InPosition ? StrategySignal::Exit
                                            : StrategySignal::Enter;
    // A new entry signal does not replace a waiting order, so its price and its countdown stay as
    // they were set.
    if (signal == StrategySignal::Enter && !state.Pending && !state.Open) {
        state.Pending = PlaceOrder(strategy, bar.Close);
    } else if (signal == StrategySignal::Exit && state.Open) {
        // If this is the last bar there is no next open, and the position ends up in
        // ReportOpenPosition.
        state.ExitAtNextOpen = true;
    }
}

void Backtest::ChargeFunding(const Strategy& strategy, RunState& state, const Bar& bar) {
    // An interval of 0 or less means no funding, which also keeps the division below from dividing
    // by zero.
    if (!state.Open || !strategy.FundingRatePerInterval.has_value() || strategy.FundingIntervalHours <= 0) return;
    Position& position = *state.Open;
    const double hours = state.UniformHours ? *state.UniformHours : state.FundingLength.ApproximateHours(bar.Candle);
    const double intervals = hours / strategy.FundingIntervalHours;
    // Charged in proportion to the bar's length on the value at the close: 2 units at 100, a rate
    // of 0.0001 and hourly bars on an 8-hour interval give 0.0001 * 200 * 0.125 = 0.0025. As it
    // runs after the exits, a position closed in this bar pays nothing for it, and one opened in
    // it pays for the whole bar.
    const double funding = *strategy.FundingRatePerInterval * (position.Quantity * bar.Close) * intervals;
    // With a positive rate the long pays and the short receives; a negative rate turns this round.
    // Cash and FundingPaid move by the same amount in opposite directions.
    if (position.Direction == TradeDirection::Long) {
        state.Cash -= funding;
        position.FundingPaid += funding;
    } else {
        state.Cash += funding;
        position.FundingPaid -= funding;
    }
}

void Backtest::MarkToMarket(RunState& state, const Bar& bar) {
    double positionValue = 0;
    if (state.Open) {
        const Position& position = *state.Open;
        const double close = bar.Close;
        // Mirrors how the entry changed Cash: a long adds its full value, a short only its gain or
        // loss. Cash 500 and 4.995 units long at a close of 100 give 999.5, so the entry fee
        // already shows.
        positionValue = position.Direction == TradeDirection::Long ? position.Quantity * close
                                                                   : (position.EntryPrice - close) * position.Quantity;
    }
    state.Equity.push_back({bar.OpenTime, state.Cash + positionValue});
}

std::optional<OpenPositionInfo> Backtest::ReportOpenPosition(const RunState& state) const {
    if (!state.Open) return std::nullopt;
    const Position& position = *state.Open;
    // Needs at least one candle; Run has returned before this for an empty list.
    const CandleDto& last = candles_->back();
    const double unrealized = position.Direction == TradeDirection::Long
                                  ? (last.Close() - position.EntryPrice) * position.Quantity
                                  : (position.EntryPrice - last.Close()) * position.Quantity;
    return OpenPositionInfo{position.Direction, position.EntryTime, position.EntryPrice, position.Quantity,
                            last.OpenTime(),    last.Close(),       unrealized,          position.EntryFee};
}

// Empties prepared and chartColumns into the result, so it has to be the last reader of both.
BacktestResult::SeriesMap Backtest::BuildIndicatorSeries(PreparedSeries& prepared, RunColumns& chartColumns) const {
    // The evaluated series and the run's columns go to the result as they are, beside one time list per
    // candle list.
    BacktestResult::SeriesMap series;
    const auto times = detail::RecycledVectors<DateTime>::Share(std::move(chartColumns.Times));
    // The order must match PriceSeries::Keys(), since price and key are paired by index. It
    // differs from the order of the columns array in Run.
    const std::array<std::vector<double>*, 5> prices{&chartColumns.Close, &chartColumns.Open, &chartColumns.High,
                                                     &chartColumns.Low, &chartColumns.Volume};
    for (std::size_t k = 0; k < prices.size(); ++k) {
        series.emplace(PriceSeries::Keys()[k],
                       SeriesPointList(times, detail::RecycledVectors<double>::Share(std::move(*prices[k]))));
    }
    for (auto& [key, values] : prepared.Chart) {
        series.emplace(
            key, SeriesPointList(times, detail::RecycledVectors<std::optional<double>>::Share(std::move(values))));
    }
    for (auto& [key, columns] : prepared.ChartColumns) {
        // No flags means that all values are present, which SeriesPointList expects as a null
        // pointer.
        auto present = columns.Present.empty()
                           ? nullptr
                           : std::make_shared<const std::vector<std::uint8_t>>(std::move(columns.Present));
        series.emplace(key, SeriesPointList(times, detail::RecycledVectors<double>::Share(std::move(columns.Values)),
                                            std::move(present)));
    }
    for (auto& [timeframe, dictionary] : prepared.Timeframes) {
        // These series have the length of their own candle list, so they get its times and not the
        // chart's. The lookup finds its entry because ComputeAllIndicators files only timeframes
        // present in that map.
        const auto ownTimes = OpenTimes(timeframeCandles_->at(timeframe));
        for (auto& [key, values] : dictionary) {
            series.emplace(
                key + "@" + timeframe.Value(),
                SeriesPointList(ownTimes, detail::RecycledVectors<std::optional<double>>::Share(std::move(values))));
        }
    }
    return series;
}

BacktestResult Backtest::Run(const Strategy& strategy) const {
    const std::vector<CandleDto>& candles = *candles_;
    const double capital = strategy.InitialCapital;
    // The code below reads the first and last candle and the last equity point, so an empty list
    // ends here with the final equity equal to the capital.
    if (candles.empty()) return BacktestResult({}, {}, std::nullopt, {}, {}, capital, capital);
    // One pass over the candles, for the price series, the indicators and the open times alike.
    RunColumns owned(candles.size());
    std::vector<double>* const columns[5] = {&owned.Open, &owned.High, &owned.Low, &owned.Close, &owned.Volume};
    // Funding reads every bar's length from its candle's timeframe. Whether all candles share the first
    // one's is found on the same pass, so that the bars need not reach into the candles again for it.
    const bool funding = strategy.FundingRatePerInterval.has_value() && strategy.FundingIntervalHours > 0;
    const std::optional<TavlinTimeframe>& firstTimeframe = candles.front().TimeFrame();
    bool oneTimeframe = funding && firstTimeframe.has_value();
    const CandleColumns chartColumns =
        CandleColumns::SharedInto(candles, owned.Times, columns, [&](const CandleDto& candle) {
            // Once false it stays false. A candle without a timeframe also makes it false;
            // ChargeFunding then asks bar by bar and throws if such a candle has to be charged.
            if (oneTimeframe) oneTimeframe = candle.TimeFrame() && SameCode(*candle.TimeFrame(), *firstTimeframe);
        });
    RequireTimeOrder(chartColumns.Times(), chartColumns.Size(), "The candles");

    PreparedSeries prepared = ComputeAllIndicators(strategy, chartColumns);
    BarContext context;
    // The context holds pointers to locals of this method, so they must stay in place until the
    // loop is over.
    context.Candles = &candles;
    context.Series = &prepared.Chart;
    context.Columns = &prepared.ChartColumns;
    context.PriceColumns = &chartColumns;
    context.TimeframeSeries = prepared.Timeframes.empty() ? nullptr : &prepared.Timeframes;
    context.TimeframeIndex = prepared.Indexes.empty() ? nullptr : &prepared.Indexes;
    // Built from the context, so the series pointers above have to be set first; the table is then
    // hung into the same context for the steps that follow.
    const ResolvedSeriesTable resolved(strategy, context);
    context.Resolved = &resolved;

    // No result means that the side could not be worked out ahead; its pointer in the state stays
    // null and ActOnSignal evaluates it bar by bar.
    const std::optional<std::vector<std::uint8_t>> entryHolds =
        SideAnswers::TryCompute(strategy.Entry, strategy.EntryLogic, context, candles.size());
    const std::optional<std::vector<std::uint8_t>> exitHolds =
        SideAnswers::TryCompute(strategy.Exit, strategy.ExitLogic, context, candles.size());

    RunState state(capital);
    if (oneTimeframe) state.UniformHours = BarLength().ApproximateHours(candles.front());
    state.EntryHolds = entryHolds ? entryHolds->data() : nullptr;
    state.ExitHolds = exitHolds ? exitHolds->data() : nullptr;
    state.Equity = detail::RecycledVectors<EquityPoint>::Take(candles.size());
    const DateTime* const times = chartColumns.Times();
    const double* const open = chartColumns.OpenColumn();
    const double* const high = chartColumns.HighColumn();
    const double* const low = chartColumns.LowColumn();
    const double* const close = chartColumns.CloseColumn();
    for (std::size_t i = 0; i < candles.size(); ++i) {
        const Bar bar{candles[i], times[i], open[i], high[i], low[i], close[i]};
        // Both describe this bar's entry alone; left over from an earlier bar, they would make the
        // exit check ignore part of the range.
        state.EntryInside = false;
        state.RawFill = 0;
        // The order of these calls is part of the result. Filling first lets a new position be
        // stopped out in its entry bar, the signal comes after the exits so that it sees what is
        // left, and funding comes before the valuation so that the equity point includes it.
        FillPendingOrder(strategy, state, bar);
        ExitAtOpen(strategy, state, bar);
        ExitAtStopOrTarget(strategy, state, bar);
        ActOnSignal(strategy, state, context, i, bar);
        ChargeFunding(strategy, state, bar);
        MarkToMarket(state, bar);
    }

    std::optional<OpenPositionInfo> openPosition = ReportOpenPosition(state);
    // Has to run before BuildIndicatorSeries, which moves away the time and price columns read
    // here.
    std::vector<EquityPoint> benchmark = BuildBenchmark(chartColumns, strategy, state.Trades, openPosition);
    BacktestResult::SeriesMap series = BuildIndicatorSeries(prepared, owned);
    // Read before the equity list is moved into the result. It counts a position still open at the
    // last close, without a fee for closing it.
    const double finalEquity = state.Equity.back().Equity;
    return BacktestResult(std::move(state.Trades), std::move(state.Equity), std::move(openPosition),
                          std::move(benchmark), std::move(series), capital, finalEquity);
}

}  // namespace tavlin
