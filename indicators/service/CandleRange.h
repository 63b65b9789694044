#pragma once

#include <ranges>
#include <type_traits>

#include "core/candles/ICandle.h"

namespace tavlin {

// An element of a candle list: a candle itself, or anything that points to one (a raw or smart pointer
// to an ICandle, say).
template <class E>
concept CandleElement = CandleLike<std::remove_cvref_t<E>> || requires(const E& element) {
    requires CandleLike<std::remove_cvref_t<decltype(*element)>>;
};

// A candle list the indicators accept: any sized forward range of candle elements (a span or vector of
// candles, a vector of pointers to ICandle), in ascending OpenTime order.
template <class R>
concept CandleRange = std::ranges::forward_range<const R> && std::ranges::sized_range<const R> &&
    CandleElement<std::ranges::range_reference_t<const R>>;

namespace detail {

template <class E>
const auto& AsCandle(const E& element) {
    if constexpr (CandleLike<std::remove_cvref_t<E>>) {
        return element;
    } else {
        return *element;
    }
}

}  // namespace detail

}  // namespace tavlin
