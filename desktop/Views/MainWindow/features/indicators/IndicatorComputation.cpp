/*
 * Computes the value series of overlays and lower panes from a candle list, and projects series
 * from one timeframe onto another. Overlays go straight to the indicator service by kind. Panes
 * create an indicator object, set its parameters from the spec, and keep only the series the pane
 * shows. Those series stay in their native form until they are converted into one optional value
 * per candle.
 */
#include "desktop/Views/MainWindow/features/indicators/IndicatorComputation.h"

#include <algorithm>

#include "desktop/Views/MainWindow/features/indicators/IndicatorKinds.h"
#include "indicators/catalogue/IIndicator.h"
#include "indicators/catalogue/TavlinTide.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {

namespace {

using Values = IndicatorComputation::Values;

// Slot series are moved out whole. For column series, a position the columns do not have stays
// empty, so a gap is not read as 0.
Values AsValues(IndicatorSeries&& series) {
    if (!series.IsColumns()) return std::move(series.Values);
    const ColumnSeries& columns = series.Columns;
    Values values(columns.Size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (columns.Has(i)) values[i] = columns.Values[i];
    }
    return values;
}

// The parameters a pane sets on its kind's indicator: (index, value) pairs.
void SetOscParameters(IIndicator& indicator, const OscSpec& spec) {
    switch (spec.Kind) {
        case OscKind::Macd:
        case OscKind::TavlinTide:
            indicator.SetParameterValue(0, spec.P1);
            indicator.SetParameterValue(1, spec.P2);
            indicator.SetParameterValue(2, spec.P3);
            break;
        // One period drives both parameters: P1 = 14 sets parameters 0 and 1 to 14, and P2 and P3
        // are not read.
        case OscKind::StochRsi:
            indicator.SetParameterValue(0, spec.P1);
            indicator.SetParameterValue(1, spec.P1);
            break;
        default: indicator.SetParameterValue(0, spec.P1); break;
    }
}

// An enum can hold a number without an enumerator, so this is checked before an indicator is
// created. Stoch's number is the upper bound: a kind numbered above it yields no series.
bool KnownOsc(OscKind kind) {
    const auto number = static_cast<std::int32_t>(kind);
    return number >= 0 && number <= static_cast<std::int32_t>(OscKind::Stoch);
}

}  // namespace

// List() passes on the address of columns_, so this object must outlive the lists taken from it.
IndicatorCandles::IndicatorCandles(const std::vector<CandleDto>& candles)
    : candles_(candles), columns_(CandleColumns::Shared(candles)) {}

std::vector<Values> IndicatorComputation::OverlayComponents(const OverlaySpec& spec, const CandleList& candles) {
    switch (spec.Kind) {
        case OverlayKind::Sma: return IndicatorService::SmaSeries(candles, spec.Period);
        case OverlayKind::Ema: return IndicatorService::EmaSeries(candles, spec.Period);
        case OverlayKind::Bb: return IndicatorService::BollingerBandsSeries(candles, spec.Period, spec.Std);
        case OverlayKind::Dc: return IndicatorService::DonchianSeries(candles, spec.Period);
        case OverlayKind::St: return IndicatorService::SupertrendSeries(candles, spec.Period, spec.Std);
    }
    return {};
}

std::vector<Values> IndicatorComputation::OscComponents(const OscSpec& spec, const CandleList& candles) {
    std::vector<IndicatorSeries> series = OscSeries(spec, candles);
    std::vector<Values> result;
    result.reserve(series.size());
    for (IndicatorSeries& line : series) result.push_back(AsValues(std::move(line)));
    return result;
}

std::vector<IndicatorSeries> IndicatorComputation::OscSeries(const OscSpec& spec, const CandleList& candles) {
    if (!KnownOsc(spec.Kind)) return {};
    const std::shared_ptr<IIndicator> indicator = IndicatorKinds::CreateOscIndicator(spec.Kind);
    SetOscParameters(*indicator, spec);
    // The pane does not show the Tide's stochastic pair: it is not computed.
    if (auto* tide = dynamic_cast<TavlinTide*>(indicator.get())) tide->Stochastic = false;
    // No result and an empty result are treated alike, which also guarantees that front() below
    // has an element.
    std::optional<std::vector<IndicatorSeries>> computed = indicator->ComputeSeries(candles);
    if (!computed || computed->empty()) return {};
    std::vector<IndicatorSeries>& series = *computed;
    std::vector<IndicatorSeries> result;
    if (spec.Kind == OscKind::Macd) {
        for (std::size_t k = 0; k < 3 && k < series.size(); ++k) result.push_back(std::move(series[k]));
    } else if (spec.Kind == OscKind::TavlinTide) {
        // Wave1, Wave2, MoneyFlow, RSI, then the five marks; the stochastic pair is not shown.
        for (const std::size_t k : {0, 1, 2, 3, 6, 7, 8, 9, 10}) {
            // Positions shift after the gap: series 6 lands at result index 4 and series 10 at
            // index 8. A shorter list gives fewer lines instead of reading past its end.
            if (k < series.size()) result.push_back(std::move(series[k]));
        }
    } else {
        result.push_back(std::move(series.front()));
    }
    return result;
}

Values IndicatorComputation::ValuesFrom(const IndicatorSeries& series, std::size_t from) {
    const std::size_t n = series.Size();
    // Clamping keeps n - from from wrapping around: with 5 values and from = 9, from becomes 5 and
    // the result is empty.
    from = std::min(from, n);
    if (!series.IsColumns())
        return Values(series.Values.begin() + static_cast<std::ptrdiff_t>(from), series.Values.end());
    const ColumnSeries& columns = series.Columns;
    Values values(n - from);
    for (std::size_t i = from; i < n; ++i) {
        if (columns.Has(i)) values[i - from] = columns.Values[i];
    }
    return values;
}

Values IndicatorComputation::AlignMtfValues(const Values& values, std::span<const CandleDto> other,
                                            std::span<const CandleDto> chart) {
    Values result(chart.size());
    const std::size_t count = std::min(values.size(), other.size());
    std::size_t cursor = 0;
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < chart.size(); ++i) {
        // The cursor never moves back, so both lists are walked once, which is why they must be
        // ascending. With other candles opening at 00:00 and 04:00, hourly chart candles from
        // 00:00 to 03:00 take the first value and the 04:00 candle takes the second. If that
        // second value is empty, the empty value is passed on.
        const DateTime open = chart[i].OpenTime();
        while (cursor < count && other[cursor].OpenTime() <= open) last = cursor++;
        if (last) result[i] = values[*last];
    }
    return result;
}

}  // namespace tavlin
