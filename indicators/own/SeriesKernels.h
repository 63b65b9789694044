#pragma once

#include <cstddef>
#include <cstdint>

#include "indicators/service/Workspace.h"

// The series functions of the Tide over caller-provided arrays (internal to the service): the public
// IndicatorService functions wrap them for optional slots, the Tide runs them over per-thread scratch
// memory. A series is held as plain values with one presence flag per bar, so the passes stream doubles
// and bytes instead of 16-byte optionals. Every function writes all n output slots; periods are at least 1.
namespace tavlin::detail {

// One slot per bar: present[i] is 1 where the slot holds values[i] (which may be NaN), 0 where it is
// empty; the value of an empty slot is unspecified.
struct SeriesView {
    const double* values;
    const std::uint8_t* present;
};

struct SeriesOut {
    double* values;
    std::uint8_t* present;
};

// n slots of values and presence flags in per-thread scratch memory, left uninitialised.
class SeriesColumns {
public:
    explicit SeriesColumns(std::size_t n) : block_(n * (sizeof(double) + 1)), n_(n) {}
    SeriesOut Out() const { return {block_.Doubles(), reinterpret_cast<std::uint8_t*>(block_.Doubles() + n_)}; }
    SeriesView View() const { return {Out().values, Out().present}; }

private:
    Workspace block_;
    std::size_t n_;
};

void EmaOfSeries(SeriesView series, std::size_t n, std::size_t period, SeriesOut out);
void SmaOfSeries(SeriesView series, std::size_t n, std::size_t period, SeriesOut out);
void RsiOfSeries(const double* series, std::size_t n, std::size_t period, SeriesOut out);
void StochOfSeries(SeriesView series, std::size_t n, std::size_t period, SeriesOut out);

}  // namespace tavlin::detail
