#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavlin {

// The values behind one series reference for a whole run, found once so that reading a bar needs no
// dictionary lookup. Values are indexed by chart bar, or, for another timeframe, through the index map of
// the last candle of that timeframe closed at each chart bar.
//
// It holds the arrays themselves rather than their vectors: a bar's read is then one load of the value,
// not a walk through the vector first.
struct SeriesView {
    // Every value missing until one of these is set.
    const std::optional<double>* Values = nullptr;
    // A column of plain values (a price series read from the run's columns, or an indicator's series
    // computed as columns), used instead of Values, with a presence flag per value unless every value is
    // present.
    const double* Column = nullptr;
    const std::uint8_t* Present = nullptr;
    std::size_t Size = 0;
    const int* Index = nullptr;  // set for another timeframe
    std::size_t IndexSize = 0;
    bool HasTimeframe = false;

    static SeriesView Of(const std::vector<std::optional<double>>& values) {
        SeriesView view;
        view.Values = values.data();
        view.Size = values.size();
        return view;
    }
    static SeriesView OfColumn(const double* column, std::size_t size, const std::uint8_t* present = nullptr) {
        SeriesView view;
        view.Column = column;
        view.Present = present;
        view.Size = size;
        return view;
    }

    // The value at the chart bar, when present. Reading into a plain double keeps the per-bar path free
    // of optional copies.
    bool TryAt(int chartIndex, double& value) const {
        if (chartIndex < 0) return false;
        std::size_t at = static_cast<std::size_t>(chartIndex);
        if (HasTimeframe) {
            if (at >= IndexSize) return false;
            const int j = Index[at];
            if (j < 0) return false;
            at = static_cast<std::size_t>(j);
        }
        return Read(at, value);
    }

    // The values at the chart bar and the one before; false at the first bar or when either is missing.
    bool TryCurrentAndPrevious(int chartIndex, double& current, double& previous) const {
        if (chartIndex < 1) return false;
        if (HasTimeframe) return TryAt(chartIndex, current) && TryAt(chartIndex - 1, previous);
        const std::size_t at = static_cast<std::size_t>(chartIndex);
        return Read(at, current) && Read(at - 1, previous);
    }

    std::optional<double> At(int chartIndex) const {
        double value = 0;
        if (!TryAt(chartIndex, value)) return std::nullopt;
        return value;
    }

private:
    bool Read(std::size_t at, double& value) const {
        if (at >= Size) return false;
        if (Column != nullptr) {
            if (Present != nullptr && Present[at] == 0) return false;
            value = Column[at];
            return true;
        }
        const std::optional<double>& stored = Values[at];
        if (!stored.has_value()) return false;
        value = *stored;
        return true;
    }
};

}  // namespace tavlin
