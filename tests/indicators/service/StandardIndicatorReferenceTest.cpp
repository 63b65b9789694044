// The standard indicators against straightforward textbook computations: every window summed afresh,
// Wilder's running sums in his own form, the variance in two passes. After warm-up both must agree to
// 1e-9 relative, and both must leave the same bars without value.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "IndicatorFixtures.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {
namespace {

using testing::Component;
using testing::OptionalSeries;
using testing::TestCandle;
using Candles = std::vector<TestCandle>;

std::vector<double> Closes(const Candles& candles) {
    std::vector<double> closes;
    for (const auto& c : candles) closes.push_back(c.close);
    return closes;
}

// Sums the p values ending at end, both ends included. end must be at least p - 1; below that the
// unsigned start wraps past end, the loop does not run and the sum is zero.
double WindowSum(const std::vector<double>& x, std::size_t end, std::size_t p) {
    double sum = 0;
    for (std::size_t j = end + 1 - p; j <= end; ++j) sum += x[j];
    return sum;
}

// An empty slot empties every window that holds it, and values return with the first complete
// window after it. A period of 1 gives the input back.
OptionalSeries SmaOf(const OptionalSeries& x, std::size_t p) {
    OptionalSeries out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (i + 1 < p) continue;
        double sum = 0;
        bool complete = true;
        for (std::size_t j = i + 1 - p; j <= i; ++j) {
            complete = complete && x[j].has_value();
            sum += x[j].value_or(0);
        }
        if (complete) out[i] = sum / static_cast<double>(p);
    }
    return out;
}

// Skips the leading empty slots, seeds with the mean of the next p values and smooths from there.
// Every slot after the first filled one must be filled too, since they are dereferenced without a
// check. The MACD line meets this because its gaps are all at the start.
OptionalSeries EmaOf(const OptionalSeries& x, std::size_t p) {
    OptionalSeries out(x.size());
    std::size_t first = 0;
    while (first < x.size() && !x[first]) ++first;
    // This also covers a series with no value at all, where first equals the size.
    if (first + p > x.size()) return out;
    double ema = 0;
    for (std::size_t j = first; j < first + p; ++j) ema += *x[j];
    ema /= static_cast<double>(p);
    out[first + p - 1] = ema;
    const double k = 2.0 / (static_cast<double>(p) + 1);
    for (std::size_t i = first + p; i < x.size(); ++i) {
        ema = (*x[i] - ema) * k + ema;
        out[i] = ema;
    }
    return out;
}

OptionalSeries Plain(const std::vector<double>& x) { return OptionalSeries(x.begin(), x.end()); }

OptionalSeries ReferenceRsi(const std::vector<double>& c, std::size_t p) {
    OptionalSeries out(c.size());
    // p changes need p + 1 closes, so the first value stands on index p.
    if (c.size() <= p) return out;
    double gain = 0, loss = 0;
    for (std::size_t i = 1; i <= p; ++i) {
        const double change = c[i] - c[i - 1];
        if (change > 0)
            gain += change;
        else
            loss -= change;
    }
    gain /= static_cast<double>(p);
    loss /= static_cast<double>(p);
    // Bar p takes the seed averages as they are; smoothing starts one bar later, or the change
    // into bar p would count twice.
    for (std::size_t i = p; i < c.size(); ++i) {
        if (i > p) {
            const double change = c[i] - c[i - 1];
            gain = (gain * static_cast<double>(p - 1) + std::max(change, 0.0)) / static_cast<double>(p);
            loss = (loss * static_cast<double>(p - 1) + std::max(-change, 0.0)) / static_cast<double>(p);
        }
        // Without losses the ratio has no finite value and the RSI is set to 100, for a flat
        // stretch as well.
        out[i] = loss == 0 ? 100.0 : 100.0 - 100.0 / (1.0 + gain / loss);
    }
    return out;
}

OptionalSeries ReferenceMfi(const Candles& q, std::size_t p) {
    OptionalSeries out(q.size());
    const auto typical = [&](std::size_t i) { return (q[i].high + q[i].low + q[i].close) / 3; };
    // Starts at p and not p - 1 because the oldest bar in the window is compared with the one
    // before it.
    for (std::size_t i = p; i < q.size(); ++i) {
        double positive = 0, negative = 0;
        for (std::size_t j = i + 1 - p; j <= i; ++j) {
            const double flow = typical(j) * q[j].volume;
            // A bar whose typical price did not move counts on neither side, so the two tests are
            // not an if and else.
            if (typical(j) > typical(j - 1)) positive += flow;
            if (typical(j) < typical(j - 1)) negative += flow;
        }
        out[i] = negative == 0 ? 100.0 : 100.0 - 100.0 / (1.0 + positive / negative);
    }
    return out;
}

OptionalSeries ReferenceCmf(const Candles& q, std::size_t p) {
    OptionalSeries out(q.size());
    for (std::size_t i = p - 1; i < q.size(); ++i) {
        double flow = 0, volume = 0;
        for (std::size_t j = i + 1 - p; j <= i; ++j) {
            const double range = q[j].high - q[j].low;
            // Runs from -1 for a close on the low to +1 for a close on the high. A bar without
            // range adds no flow, but its volume still counts in the divisor.
            const double multiplier = range == 0 ? 0 : ((q[j].close - q[j].low) - (q[j].high - q[j].close)) / range;
            flow += multiplier * q[j].volume;
            volume += q[j].volume;
        }
        if (volume != 0) out[i] = flow / volume;
    }
    return out;
}

// Bar 0 has no previous close and keeps a zero that must stay out of the averages; the ATR and ADX
// below both start summing at bar 1.
std::vector<double> TrueRanges(const Candles& q) {
    std::vector<double> tr(q.size(), 0.0);
    for (std::size_t i = 1; i < q.size(); ++i) {
        tr[i] = std::max(
            {q[i].high - q[i].low, std::fabs(q[i].high - q[i - 1].close), std::fabs(q[i].low - q[i - 1].close)});
    }
    return tr;
}

OptionalSeries ReferenceAtr(const Candles& q, std::size_t p) {
    OptionalSeries out(q.size());
    const auto tr = TrueRanges(q);
    if (q.size() <= p) return out;
    // Covers the true ranges of bars 1 to p.
    double atr = WindowSum(tr, p, p) / static_cast<double>(p);
    out[p] = atr;
    for (std::size_t i = p + 1; i < q.size(); ++i) {
        atr = (atr * static_cast<double>(p - 1) + tr[i]) / static_cast<double>(p);
        out[i] = atr;
    }
    return out;
}

std::vector<OptionalSeries> ReferenceDonchian(const Candles& q, std::size_t p) {
    std::vector<OptionalSeries> out(3, OptionalSeries(q.size()));
    for (std::size_t i = p; i < q.size(); ++i) {
        double upper = q[i - p].high, lower = q[i - p].low;
        // The window is the p bars before bar i and leaves bar i out, so a bar can lie outside its
        // own channel. With p = 20, bar 20 gets the extremes of bars 0 to 19.
        for (std::size_t j = i - p; j < i; ++j) {
            upper = std::max(upper, q[j].high);
            lower = std::min(lower, q[j].low);
        }
        out[0][i] = upper;
        out[1][i] = (upper + lower) / 2;
        out[2][i] = lower;
    }
    return out;
}

// Wilder's original bookkeeping: running sums S - S / p + x instead of averages.
std::vector<OptionalSeries> ReferenceAdx(const Candles& q, std::size_t p) {
    // Component 0 is the ADX, 1 the plus line and 2 the minus line; the order must be the one
    // Component uses for the points.
    std::vector<OptionalSeries> out(3, OptionalSeries(q.size()));
    const auto tr = TrueRanges(q);
    double sTr = 0, sPlus = 0, sMinus = 0, adx = 0;
    std::vector<double> dx(q.size(), 0.0);
    const double n = static_cast<double>(p);
    for (std::size_t i = 1; i < q.size(); ++i) {
        const double up = q[i].high - q[i - 1].high;
        const double down = q[i - 1].low - q[i].low;
        // Only the larger of the two moves counts, and only if positive. A high up by 3 with a low
        // down by 2 gives plus 3 and minus 0; equal moves give zero for both.
        const double plus = up > down && up > 0 ? up : 0;
        const double minus = down > up && down > 0 ? down : 0;
        if (i <= p) {
            sTr += tr[i];
            sPlus += plus;
            sMinus += minus;
        } else {
            // The sum is n times Wilder's average, and since all three sums carry the same factor
            // it cancels in the ratios below.
            sTr = sTr - sTr / n + tr[i];
            sPlus = sPlus - sPlus / n + plus;
            sMinus = sMinus - sMinus / n + minus;
        }
        if (i < p) continue;
        const double pdi = sTr == 0 ? 0 : 100 * sPlus / sTr;
        const double mdi = sTr == 0 ? 0 : 100 * sMinus / sTr;
        out[1][i] = pdi;
        out[2][i] = mdi;
        dx[i] = pdi + mdi == 0 ? 0 : 100 * std::fabs(pdi - mdi) / (pdi + mdi);
        // dx exists from bar p on, so bar 2p - 1 is the first with p of them: for p = 14 the mean
        // covers bars 14 to 27. Later bars smooth from that mean.
        if (i == 2 * p - 1) {
            adx = WindowSum(dx, i, p) / n;
            out[0][i] = adx;
        } else if (i > 2 * p - 1) {
            adx = (adx * (n - 1) + dx[i]) / n;
            out[0][i] = adx;
        }
    }
    return out;
}

// flat: the widest range still read as no range. RSI values equal in exact arithmetic differ in their
// last bits, so for the stochastic RSI a range of such noise counts as flat.
OptionalSeries StochasticOf(const OptionalSeries& value, const OptionalSeries& high, const OptionalSeries& low,
                            std::size_t p, double flat = 0) {
    OptionalSeries out(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (i + 1 < p) continue;
        bool complete = true;
        double highest = -INFINITY, lowest = INFINITY;
        for (std::size_t j = i + 1 - p; j <= i; ++j) {
            complete = complete && high[j] && low[j];
            // Leaves before an empty slot is dereferenced; the bar then stays without value.
            if (!complete) break;
            highest = std::max(highest, *high[j]);
            lowest = std::min(lowest, *low[j]);
        }
        if (!complete || !value[i]) continue;
        out[i] = highest - lowest > flat ? 100 * (*value[i] - lowest) / (highest - lowest) : 0;
    }
    return out;
}

std::vector<OptionalSeries> ReferenceStochastic(const Candles& q, std::size_t p, std::size_t signal) {
    OptionalSeries high, low, close;
    for (const auto& c : q) {
        high.push_back(c.high);
        low.push_back(c.low);
        close.push_back(c.close);
    }
    // The raw value is smoothed over a fixed 3 bars, then averaged again for the signal. With p =
    // 14 and a signal of 3 the raw value starts on bar 13, k on bar 15 and the signal on bar 17.
    const OptionalSeries k = SmaOf(StochasticOf(close, high, low, p), 3);
    return {k, SmaOf(k, signal)};
}

OptionalSeries ReferenceSupertrend(const Candles& q, std::size_t p, double m) {
    OptionalSeries out(q.size());
    const auto atr = ReferenceAtr(q, p);
    double upper = 0, lower = 0;
    bool up = false;
    for (std::size_t i = p; i < q.size(); ++i) {
        const double mid = (q[i].high + q[i].low) / 2;
        const double basicUpper = mid + m * *atr[i], basicLower = mid - m * *atr[i];
        if (i == p) {
            upper = basicUpper;
            lower = basicLower;
            up = q[i].close >= mid;
        } else {
            // The upper band may only fall until a close has gone above it; the lower band mirrors
            // this. With the band at 110 and a new basic value of 112, a previous close of 108
            // keeps 110 while 111 moves it to 112. The comparison needs the previous bar's band,
            // so it has to come before the assignment.
            upper = basicUpper < upper || q[i - 1].close > upper ? basicUpper : upper;
            lower = basicLower > lower || q[i - 1].close < lower ? basicLower : lower;
        }
        // The side is decided against the bands just updated for this bar, and the else allows one
        // turn per bar at most. The line then follows the lower band while up and the upper band
        // otherwise.
        if (up && q[i].close < lower)
            up = false;
        else if (!up && q[i].close > upper)
            up = true;
        out[i] = up ? lower : upper;
    }
    return out;
}

std::vector<OptionalSeries> ReferenceMacd(const Candles& q, std::size_t fast, std::size_t slow, std::size_t signal) {
    const OptionalSeries c = Plain(Closes(q));
    const OptionalSeries f = EmaOf(c, fast), s = EmaOf(c, slow);
    OptionalSeries line(q.size()), histogram(q.size());
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (f[i] && s[i]) line[i] = *f[i] - *s[i];
    }
    // The line starts where the slower average does, and EmaOf seeds from its first signal values.
    // With 5, 12 and 9 the line begins on bar 11, the signal and histogram on bar 19.
    const OptionalSeries signalLine = EmaOf(line, signal);
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (signalLine[i]) histogram[i] = *line[i] - *signalLine[i];
    }
    return {line, signalLine, histogram};
}

std::vector<OptionalSeries> ReferenceBollinger(const Candles& q, std::size_t p, double k) {
    std::vector<OptionalSeries> out(3, OptionalSeries(q.size()));
    const auto c = Closes(q);
    for (std::size_t i = p - 1; i < q.size(); ++i) {
        const double mean = WindowSum(c, i, p) / static_cast<double>(p);
        double squares = 0;
        for (std::size_t j = i + 1 - p; j <= i; ++j) squares += (c[j] - mean) * (c[j] - mean);
        // Divides by p and not p - 1, so a period of 1 is allowed: its deviation is zero and the
        // three bands coincide.
        const double deviation = std::sqrt(squares / static_cast<double>(p));
        out[0][i] = mean + k * deviation;
        out[1][i] = mean;
        out[2][i] = mean - k * deviation;
    }
    return out;
}

std::vector<OptionalSeries> ReferenceStochRsi(const Candles& q, std::size_t rsiPeriod, std::size_t stochPeriod,
                                              std::size_t signal) {
    const OptionalSeries rsi = ReferenceRsi(Closes(q), rsiPeriod);
    // The RSI serves as value, high and low at once, so it is placed within its own range over the
    // window. With both periods 14, the RSI starts on bar 14, the raw value on bar 27 and k on bar
    // 29.
    const OptionalSeries k = SmaOf(StochasticOf(rsi, rsi, rsi, stochPeriod, 1e-10), 3);
    return {k, SmaOf(k, signal)};
}

void ExpectAgree(const OptionalSeries& actual, const OptionalSeries& expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    std::size_t valued = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // Checked before the values, so that a warm-up one bar too short or too long fails here
        // and neither side is dereferenced while empty.
        ASSERT_EQ(actual[i].has_value(), expected[i].has_value()) << what << " at bar " << i;
        if (!expected[i]) continue;
        ++valued;
        // The tolerance is relative above 1 and absolute below, so a result near zero is not held
        // to an impossibly small difference. At 30,000 it comes to 0.00003.
        ASSERT_NEAR(*actual[i], *expected[i], 1e-9 * std::max(1.0, std::fabs(*expected[i]))) << what << " at bar " << i;
    }
    // Two series without a single value would otherwise agree.
    EXPECT_GT(valued, 0u) << what;
}

template <class TPoint>
void ExpectAgree(const std::vector<TPoint>& points, const std::vector<OptionalSeries>& expected,
                 const std::string& what) {
    // Compares as many components as the reference supplies, each through the overload above, so
    // the reference must list them in the order of the point's components.
    for (std::size_t c = 0; c < expected.size(); ++c) {
        ExpectAgree(Component(points, c), expected[c], what + " component " + std::to_string(c));
    }
}

struct Fixture {
    const char* name;
    double start;
    std::uint32_t seed;
};

// Around 100, and around 30,000 with small moves, where a variance from raw sums of squares would lose
// most of its digits.
const Fixture fixtures[] = {{"walk at 100", 100, 11}, {"walk at 30000", 30000, 12}};

TEST(StandardIndicatorReference, EveryIndicatorAgreesWithTheTextbookDefinition) {
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const Candles q = testing::RandomWalkCandles(600, fixture.start, fixture.seed);
        // Period 1 is the edge case where a window is a single bar and Wilder's smoothing keeps
        // nothing of the past. At 50 the ADX has the longest warm-up, up to bar 99, which leaves
        // about 500 of the 600 bars to compare.
        for (const std::size_t p : {1u, 2u, 5u, 14u, 20u, 50u}) {
            SCOPED_TRACE("period " + std::to_string(p));
            const int period = static_cast<int>(p);
            ExpectAgree(Component(IndicatorService::Sma(q, period), 0), SmaOf(Plain(Closes(q)), p), "SMA");
            ExpectAgree(Component(IndicatorService::Ema(q, period), 0), EmaOf(Plain(Closes(q)), p), "EMA");
            ExpectAgree(Component(IndicatorService::Rsi(q, period), 0), ReferenceRsi(Closes(q), p), "RSI");
            ExpectAgree(Component(IndicatorService::Mfi(q, period), 0), ReferenceMfi(q, p), "MFI");
            ExpectAgree(Component(IndicatorService::Cmf(q, period), 0), ReferenceCmf(q, p), "CMF");
            ExpectAgree(Component(IndicatorService::Atr(q, period), 0), ReferenceAtr(q, p), "ATR");
            ExpectAgree(IndicatorService::Donchian(q, period), ReferenceDonchian(q, p), "Donchian");
            ExpectAgree(IndicatorService::Adx(q, period), ReferenceAdx(q, p), "ADX");
            ExpectAgree(IndicatorService::Stochastic(q, period, 3), ReferenceStochastic(q, p, 3), "Stochastic");
            ExpectAgree(IndicatorService::Stochastic(q, period, 1), ReferenceStochastic(q, p, 1), "Stochastic/1");
            for (const double m : {0.5, 3.0}) {
                ExpectAgree(Component(IndicatorService::Supertrend(q, period, m), 0), ReferenceSupertrend(q, p, m),
                            "Supertrend");
            }
            // The slow period is tied to the fast one, so it stays the longer of the two at every
            // p, from 1 and 8 up to 50 and 57.
            ExpectAgree(IndicatorService::Macd(q, period, period + 7, 9), ReferenceMacd(q, p, p + 7, 9), "MACD");
            ExpectAgree(IndicatorService::BollingerBands(q, period, 2), ReferenceBollinger(q, p, 2), "Bollinger");
            ExpectAgree(IndicatorService::StochRsi(q, period, 14, 3), ReferenceStochRsi(q, p, 14, 3), "StochRSI");
            ExpectAgree(IndicatorService::StochRsi(q, 14, period, 2), ReferenceStochRsi(q, 14, p, 2), "StochRSI/2");
        }
    }
}

}  // namespace
}  // namespace tavlin
