#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "indicators/service/Workspace.h"

// The series functions of the Tide over caller-provided slots (internal to the service): the public
// IndicatorService functions wrap them into new vectors, the Tide runs them over per-thread scratch
// memory. Every function writes all n output slots; periods are at least 1.
namespace tavlin::detail {

using Slot = std::optional<double>;

void EmaOfSeries(std::span<const Slot> series, std::size_t period, Slot* out);
void SmaOfSeries(std::span<const Slot> series, std::size_t period, Slot* out);
void RsiOfSeries(std::span<const double> series, std::size_t period, Slot* out);
void StochOfSeries(std::span<const Slot> series, std::size_t period, Slot* out);

// n empty slots in per-thread scratch memory.
class SeriesBuffer {
public:
    explicit SeriesBuffer(std::size_t n);
    Slot* Data() const { return slots_; }
    std::span<const Slot> View() const { return {slots_, n_}; }
    Slot& operator[](std::size_t i) const { return slots_[i]; }

private:
    std::size_t n_;
    Workspace block_;
    Slot* slots_;
};

}  // namespace tavlin::detail
