/*
 * Keeps a candle's figures in public, writable fields that the ICandle getters read back
 * unchanged, so an edit shows at the next call.
 */
#pragma once

#include <vector>

#include "core/candles/ICandle.h"
#include "core/time/DateTime.h"

namespace tavlin::testing {

// A plain candle for tests of code that takes any candle type.
struct TestCandle final : ICandle {
    DateTime openTime;
    double open = 0, high = 0, low = 0, close = 0, volume = 0;

    TestCandle() = default;
    // The order is open, high, low, close, volume, and nothing is checked: (t, 1, 3, 0.5, 2, 10)
    // gives High() 3 and Close() 2.
    TestCandle(DateTime time, double o, double h, double l, double c, double v)
        : openTime(time), open(o), high(h), low(l), close(c), volume(v) {}

    DateTime OpenTime() const override { return openTime; }
    double Open() const override { return open; }
    double High() const override { return high; }
    double Low() const override { return low; }
    double Close() const override { return close; }
    double Volume() const override { return volume; }
};

}  // namespace tavlin::testing
