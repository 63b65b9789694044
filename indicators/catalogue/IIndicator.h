#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/Json.h"
#include "indicators/catalogue/CandleList.h"
#include "indicators/catalogue/IndicatorType.h"
#include "indicators/catalogue/ParameterDescriptor.h"
#include "indicators/catalogue/SeriesComponent.h"
#include "indicators/service/ColumnSeries.h"
#include "indicators/service/IndicatorPointList.h"

namespace tavlin {

class SeriesRef;
// Series references have identity: shared instances are handed out and compared by address.
using SeriesRefPtr = std::shared_ptr<const SeriesRef>;

// What an indicator class declares about one of its parameters, in the order of its parameters.
struct IndicatorParameterInfo {
    std::string_view Member;  // the parameter member's name, also its JSON key
    std::string_view Label;
    double DefaultValue = 0;
    std::string_view Description;
    bool Floating = false;  // a 64-bit float; otherwise a 32-bit integer
};

// One output component as a series: its key suffix and a slot per candle, or, from a class that computes
// its series as columns, those columns instead of slots.
struct IndicatorSeries {
    std::string_view KeySuffix;
    std::vector<std::optional<double>> Values;
    ColumnSeries Columns;

    bool IsColumns() const { return Columns.Size() != 0; }
    std::size_t Size() const { return IsColumns() ? Columns.Size() : Values.size(); }
    std::optional<double> At(std::size_t i) const { return IsColumns() ? Columns.At(i) : Values[i]; }
};

// An indicator a chart or a condition can use: its kind, parameters, label, output components and
// JSON object. Indicator objects are owned through shared pointers and shared by the series
// references built on them; they hold only their parameters, which their owner sets before use.
//
// Label, ToJson, Parameters and Components are the same for every class: they follow the class's
// parameter and component tables, so classes declare those tables and cannot change the rules.
class IIndicator : public std::enable_shared_from_this<IIndicator> {
public:
    virtual ~IIndicator() = default;

    virtual IndicatorType Type() const = 0;
    virtual std::string_view Description() const = 0;

    // Abbreviation and the parameter values without blanks: "SMA(20)", "MACD(12,26,9)", "BB(20,2.5)".
    // Floating values in shortest round-trip form with "." whatever the locale: the label is a key.
    std::string Label() const;

    // One point per candle. Fails as the indicator service does (OverflowError for a non-finite or
    // out-of-range price, ArgumentOutOfRangeError for a period below 1).
    IndicatorPointList Compute(CandleList candles) const { return ComputeCore(candles); }
    // The same values as one series per component, in component order, for code that reads each component
    // apart (a backtest's conditions): what splitting Compute's points gives, without building them.
    // Nothing when the class has no such path or the list is empty; the caller then splits the points.
    std::optional<std::vector<IndicatorSeries>> ComputeSeries(CandleList candles) const {
        return ComputeSeriesCore(candles);
    }

    // {"type": saved name, then each parameter member in table order}: integers as integers, floating
    // parameters in shortest round-trip form (2.0 as 2).
    json::Json ToJson() const;

    // A new list, one descriptor per parameter; integer values widened to double.
    std::vector<ParameterDescriptor> Parameters() const;

    // A new list of references, one per output component. They share this object when it is owned by
    // a shared pointer, otherwise they hold a copy of it.
    std::vector<SeriesRefPtr> Components() const;

    // The class's parameter table and positional access to the parameter members; the JSON reader
    // fills an indicator through them. Integer parameters take the value truncated toward zero and
    // saturated to 32 bits.
    virtual std::vector<IndicatorParameterInfo> ParameterInfos() const = 0;
    virtual double ParameterValue(std::size_t index) const = 0;
    virtual void SetParameterValue(std::size_t index, double value) = 0;

    // The class's shared component records, in output order.
    virtual std::span<const SeriesComponent> ComponentRecords() const = 0;

    // A new object of the same class with the same parameters.
    virtual std::shared_ptr<IIndicator> Clone() const = 0;

protected:
    IIndicator() = default;
    IIndicator(const IIndicator&) = default;
    IIndicator& operator=(const IIndicator&) = default;

    virtual IndicatorPointList ComputeCore(const CandleList& candles) const = 0;
    virtual std::optional<std::vector<IndicatorSeries>> ComputeSeriesCore(const CandleList&) const {
        return std::nullopt;
    }

    // The service's series of one call under the key suffixes of its point record; nothing for an empty list.
    template <class TPoint>
    static std::optional<std::vector<IndicatorSeries>> NamedSeries(
        std::vector<std::vector<std::optional<double>>> columns) {
        if (columns.empty() || columns.front().empty()) return std::nullopt;
        std::vector<IndicatorSeries> series;
        series.reserve(columns.size());
        for (std::size_t k = 0; k < columns.size(); ++k) {
            series.push_back({TPoint::KeySuffixes[k], std::move(columns[k]), {}});
        }
        return series;
    }
};

}  // namespace tavlin
