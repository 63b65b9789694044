#pragma once

#include <cstddef>
#include <limits>

namespace tavlin::kernels {

// The arithmetic of the standard indicators over plain arrays of n finite values. Every output array
// has n slots; a slot without a value (warm-up) holds NaN, which no finite input can produce here.
//
// Where each series gets its first value (0-based bar index, p = period):
//   Sma, CMF, Bollinger Bands ......... p - 1
//   Ema ............................... p - 1 (seed: mean of the first p values)
//   Rsi, Mfi, Atr, +DI/-DI ............ p (the first p changes, or true ranges from bar 1, seed the average)
//   Donchian .......................... p (the window is the p bars before the bar)
//   Adx ............................... 2p - 1 (seed: mean of the first p DX values)
//   Supertrend ........................ p (the first ATR bar)
//   Stochastic %K / %D ................ p + 1 / p + 1 + (signal - 1) (fast %K at p - 1, smoothed over 3)
//   MACD line / signal, histogram ..... slow - 1 / slow - 1 + (signal - 1)
//   Stochastic RSI %K / %D ............ rsi + stoch + 1 / that + (signal - 1)

inline constexpr double Missing = std::numeric_limits<double>::quiet_NaN();

// Mean of each window of p values, exact to rounding: the running sum is re-added from scratch every p
// steps so that no error drifts along a long series.
void Sma(const double* x, std::size_t n, std::size_t p, double* out);
// Exponential average seeded by the mean of the first p values, alpha 2 / (p + 1).
void Ema(const double* x, std::size_t n, std::size_t p, double* out);
// Wilder's average: seeded by the mean of the first p values, then (previous * (p - 1) + x) / p.
void WilderAverage(const double* x, std::size_t n, std::size_t p, double* out);
// Highest / lowest of each window of p values (slots from p - 1 on); van Herk / Gil-Werman, so three
// comparisons per value whatever the period. scratch holds n values.
void SlidingMax(const double* x, std::size_t n, std::size_t p, double* out, double* scratch);
void SlidingMin(const double* x, std::size_t n, std::size_t p, double* out, double* scratch);

void Rsi(const double* close, std::size_t n, std::size_t p, double* out);
void Mfi(const double* high, const double* low, const double* close, const double* volume, std::size_t n, std::size_t p,
         double* out);
void Cmf(const double* high, const double* low, const double* close, const double* volume, std::size_t n, std::size_t p,
         double* out);
void Atr(const double* high, const double* low, const double* close, std::size_t n, std::size_t p, double* out);
void Donchian(const double* high, const double* low, std::size_t n, std::size_t p, double* upper, double* middle,
              double* lower);
void Adx(const double* high, const double* low, const double* close, std::size_t n, std::size_t p, double* adx,
         double* pdi, double* mdi);
void Stochastic(const double* high, const double* low, const double* close, std::size_t n, std::size_t p,
                std::size_t signal, double* k, double* d);
void Supertrend(const double* high, const double* low, const double* close, std::size_t n, std::size_t p,
                double multiplier, double* out);
void Macd(const double* close, std::size_t n, std::size_t fast, std::size_t slow, std::size_t signal, double* macd,
          double* signalLine, double* histogram);
void BollingerBands(const double* close, std::size_t n, std::size_t p, double deviations, double* upper, double* middle,
                    double* lower);
void StochRsi(const double* close, std::size_t n, std::size_t rsiPeriod, std::size_t stochPeriod, std::size_t signal,
              double* k, double* d);

}  // namespace tavlin::kernels
