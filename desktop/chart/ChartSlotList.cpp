/*
 * Builds the slot list that ChartMapping reads and answers its searches. InSlots joins candles
 * with their slot map, turning missing ones into gaps, and DemoCandles produces a repeatable
 * stand-alone series. NearestCandleIndex relies on ascending slot times and tells gaps by their
 * NaN close. The two spacing functions give the mapping its step for times beyond either end.
 */
#include "desktop/chart/ChartSlotList.h"

#include <algorithm>
#include <cstdint>
#include <random>

namespace tavlin {

namespace {

ChartCandle FromDto(const CandleDto& candle) {
    // The values are matched by position, so they must follow the field order of ChartCandle.
    return ChartCandle{candle.Open(), candle.High(), candle.Low(), candle.Close(), candle.Volume(), candle.OpenTime()};
}

double SecondsBetween(DateTime a, DateTime b) { return static_cast<double>(b.Ticks() - a.Ticks()) / 1e7; }

// |T(i) - t| in ticks, saturating instead of overflowing.
std::uint64_t Distance(DateTime a, DateTime b) {
    // Subtracting the smaller from the larger as unsigned holds even the full span between two
    // 64-bit values.
    const std::int64_t x = a.Ticks();
    const std::int64_t y = b.Ticks();
    return x >= y ? static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(y)
                  : static_cast<std::uint64_t>(y) - static_cast<std::uint64_t>(x);
}

}  // namespace

std::vector<ChartCandle> InSlots(std::span<const CandleDto> candles, const ChartSlots& slotMap) {
    std::vector<ChartCandle> result;
    if (slotMap.Times.empty()) {
        result.reserve(candles.size());
        for (const CandleDto& candle : candles) result.push_back(FromDto(candle));
        return result;
    }
    result.reserve(slotMap.Times.size());
    const auto count = static_cast<long long>(candles.size());
    for (std::size_t slot = 0; slot < slotMap.Times.size(); ++slot) {
        // Slots beyond the end of CandleIndex count as gaps. Three times with indices 0, -1, 1
        // give the first candle, a gap and the second candle.
        const long long index = slot < slotMap.CandleIndex.size() ? slotMap.CandleIndex[slot] : -1;
        if (index < 0 || index >= count) {
            result.push_back(ChartCandle::Empty(slotMap.Times[slot]));
        } else {
            // A filled slot takes its time from the candle and a gap takes it from the map, so the
            // two must agree in order for the searches to work.
            result.push_back(FromDto(candles[static_cast<std::size_t>(index)]));
        }
    }
    return result;
}

std::vector<ChartCandle> DemoCandles(DateTime now) {
    // Any generator seeded with 7 will do; the values are part of no stored format, only of the images
    // the chart is checked against, so the generator and the distribution must stay fixed.
    std::mt19937_64 random(7);
    // The top 53 bits scaled by 2^-53 give a value from 0 up to but not including 1. The standard
    // distributions may differ between libraries, which would change the images.
    const auto next = [&random] { return static_cast<double>(random() >> 11) * 0x1.0p-53; };
    std::vector<ChartCandle> candles;
    candles.reserve(140);
    DateTime time = now.AddTicks(-140 * TimeSpan::TicksPerDay).SpecifyKind(DateTimeKind::Utc);
    double open = 42000;
    for (int i = 0; i < 140; ++i) {
        // Each candle uses four draws in this order; adding or swapping one changes the whole
        // series after it.
        const double r1 = next(), r2 = next(), r3 = next(), r4 = next();
        // Subtracting 0.47 rather than 0.5 gives a slight upward drift: a close lies between about
        // 2.1% below and 2.4% above its open, and never under 1000.
        const double close = std::max(1000.0, (r1 - 0.47) * open * 0.045 + open);
        const double high = std::max(open, close) * (1 + 0.018 * r2);
        const double low = std::min(open, close) * (1 - 0.018 * r3);
        const double volume = 2400 * r4 + 400;
        candles.push_back(ChartCandle{open, high, low, close, volume, time});
        open = close;
        time = time.AddTicks(TimeSpan::TicksPerDay);
    }
    return candles;
}

int NearestCandleIndex(std::span<const ChartCandle> slotList, DateTime t) {
    const auto n = static_cast<int>(slotList.size());
    // First slot whose time is not before t.
    const auto split = static_cast<int>(std::lower_bound(slotList.begin(), slotList.end(), t,
                                                         [](const ChartCandle& c, DateTime x) { return c.T < x; }) -
                                        slotList.begin());
    // Each side of the split is walked past its gaps to the closest slot with a close.
    int after = split;
    while (after < n && slotList[after].IsEmpty()) ++after;
    int before = split - 1;
    while (before >= 0 && slotList[before].IsEmpty()) --before;
    // Among equal earlier times the lowest index wins a tie.
    if (before >= 0) {
        for (int i = before - 1; i >= 0 && slotList[i].T == slotList[before].T; --i) {
            if (!slotList[i].IsEmpty()) before = i;
        }
    }
    if (before < 0) return after < n ? after : -1;
    if (after >= n) return before;
    // Strictly nearer is needed for the later slot, so a tie goes to the earlier: with slots at 0,
    // 60 and 120 s and a gap at 60, t = 60 s returns index 0.
    return Distance(slotList[after].T, t) < Distance(slotList[before].T, t) ? after : before;
}

double FirstSpacingSeconds(std::span<const ChartCandle> slotList) {
    // Gaps count as slots here, since they keep their times. The 0 for a short list tells the
    // mapping that it cannot extrapolate.
    return slotList.size() < 2 ? 0 : SecondsBetween(slotList[0].T, slotList[1].T);
}

double LastSpacingSeconds(std::span<const ChartCandle> slotList) {
    const std::size_t n = slotList.size();
    return n < 2 ? 0 : SecondsBetween(slotList[n - 2].T, slotList[n - 1].T);
}

}  // namespace tavlin
