#pragma once

#include <concepts>

#include "core/time/DateTime.h"

namespace tavlin {

// A candle as every consumer sees it. Lists of candles are ordered by ascending OpenTime.
class ICandle {
public:
    virtual ~ICandle() = default;
    virtual DateTime OpenTime() const = 0;  // UTC start of the bar
    virtual double Open() const = 0;
    virtual double High() const = 0;
    virtual double Low() const = 0;
    virtual double Close() const = 0;
    virtual double Volume() const = 0;  // base-asset volume; 0 for a bar without trades

protected:
    ICandle() = default;
    ICandle(const ICandle&) = default;
    ICandle& operator=(const ICandle&) = default;
};

// Any type that reads like a candle. Generic code (indicators, aggregation) takes candles through this
// concept so that a concrete final candle type is read without virtual calls in hot loops.
template <class T>
concept CandleLike = requires(const T& candle) {
    { candle.OpenTime() } -> std::convertible_to<DateTime>;
    { candle.Open() } -> std::convertible_to<double>;
    { candle.High() } -> std::convertible_to<double>;
    { candle.Low() } -> std::convertible_to<double>;
    { candle.Close() } -> std::convertible_to<double>;
    { candle.Volume() } -> std::convertible_to<double>;
};

}  // namespace tavlin
