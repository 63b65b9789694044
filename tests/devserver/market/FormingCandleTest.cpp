/*
 * Compares what one synthetic market answers at chosen moments: a minute still running against the
 * same minute finished, a longer bar against its minutes, and a tick against both. A ticker is
 * found by exchange, symbol and market, then handed back to the market for candles or a tick,
 * while single minutes are asked for by ticker id. Each moment is passed in as an argument, so no
 * result hangs on the real clock. The tests share one const market, and the last test builds two
 * more to show that the seed decides the prices.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "devserver/market/SyntheticMarket.h"

namespace tavlin::testing {
namespace {

// The seed has to stay equal to that of `again` in the last test, which expects the two markets to
// match.
const devserver::SyntheticMarket market(42);

// The last parameter ends in an underscore because the body needs the file's `market` object,
// which a parameter of the same name would hide.
const TickerDto& Ticker(const char* exchange, const char* symbol, const char* market_) {
    const TickerDto* ticker = market.Find(exchange, symbol, market_);
    EXPECT_NE(ticker, nullptr) << exchange << " " << symbol << " " << market_;
    return *ticker;
}

// With a limit of one and neither start nor end given, the newest candle at `now` comes back,
// which is the minute that contains `now`.
CandleDto FormingMinute(const TickerDto& ticker, DateTime now) {
    const auto candles = market.Candles(ticker, TavlinTimeframe::OneMinute(), 1, std::nullopt, std::nullopt, now);
    EXPECT_EQ(candles.size(), 1u);
    return candles.back();
}

// Within a minute the forming candle moves second by second, never leaves the range it has reached,
// and at the minute's end is the finished candle the history and the stored minutes hold.
TEST(FormingCandleTest, MovesEverySecondAndEndsAsTheFinishedMinute) {
    // The names are spelled in differing case on purpose: the lookup has to find "Binance"/"Spot"
    // and "KRAKEN"/"SPOT" as readily as the lower-case names.
    for (const TickerDto* ticker : {&Ticker("kraken", "BTCUSD", "spot"), &Ticker("Binance", "ETHUSDT", "Spot"),
                                    &Ticker("KRAKEN", "PEPEUSD", "SPOT")}) {
        SCOPED_TRACE(ticker->Symbol);
        const DateTime minute = DateTime::Utc(2026, 6, 1, 12, 30);
        // Whole minutes since the Unix epoch, the unit MinuteCandle counts in; 2026-06-01 12:30
        // UTC gives 29671950.
        const std::int64_t unixMinute = (minute.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMinute;
        // MinuteCandle is given no `now`, so it yields the minute as it ends. That makes it the
        // reference for the open, the outer range and the final close below.
        const CandleDto finished = *market.MinuteCandle(ticker->TickerId, unixMinute);
        EXPECT_TRUE(finished.IsFinalized());
        std::set<double> closes;
        CandleDto previous = FormingMinute(*ticker, minute);
        EXPECT_EQ(previous.Open(), finished.Open());
        EXPECT_EQ(previous.Close(), finished.Open());  // nothing traded yet
        // Counts tenths of a second in half-second steps, from 0.5 s to 59.5 s, which makes 119
        // samples. A value of 600 would already fall in the next minute.
        for (int tenth = 5; tenth < 600; tenth += 5) {
            const CandleDto now =
                FormingMinute(*ticker, minute + TimeSpan(tenth * TimeSpan::TicksPerMillisecond * 100));
            EXPECT_FALSE(now.IsFinalized());
            EXPECT_EQ(now.OpenTime(), minute);
            EXPECT_EQ(now.Open(), finished.Open());
            // Each sample is held against the one before it: high and volume may only grow and low
            // may only fall, so a bar on screen never takes back a price it has shown.
            EXPECT_GE(now.High(), previous.High());
            EXPECT_LE(now.Low(), previous.Low());
            EXPECT_GE(now.Volume(), previous.Volume());
            EXPECT_LE(now.High(), finished.High());
            EXPECT_GE(now.Low(), finished.Low());
            EXPECT_LE(now.Low(), now.Close());
            EXPECT_GE(now.High(), now.Close());
            closes.insert(now.Close());
            previous = now;
        }
        // At least 101 of the 119 samples must close at a price of their own, so a close that
        // moved only every few seconds would fail.
        EXPECT_GT(closes.size(), 100u);
        // One tick, 100 nanoseconds, before the minute ends is the last moment that still belongs
        // to it. The close may be a millionth off there, but the high and low must already be the
        // finished ones.
        const CandleDto ended = FormingMinute(*ticker, minute + TimeSpan::FromMinutes(1) - TimeSpan(1));
        EXPECT_NEAR(ended.Close(), finished.Close(), finished.Close() * 1e-6);
        EXPECT_DOUBLE_EQ(ended.High(), finished.High());
        EXPECT_DOUBLE_EQ(ended.Low(), finished.Low());

        // The next minute opens where this one closed.
        EXPECT_EQ(market.MinuteCandle(ticker->TickerId, unixMinute + 1)->Open(), finished.Close());
    }
}

// A forming bar of any length folds its finished minutes and the minute forming.
TEST(FormingCandleTest, ALongerBarFoldsItsMinutesUpToNow) {
    const TickerDto& ticker = Ticker("kraken", "SOLUSD", "spot");
    const DateTime now = DateTime::Utc(2026, 6, 1, 12, 17, 42);
    // At 12:17:42 the hour holds the minutes 12:00 to 12:17, which is eighteen, the last of them
    // still forming. The assertion on the front candle makes sure that the fold starts at the
    // hour's first minute.
    const auto minutes = market.Candles(ticker, TavlinTimeframe::OneMinute(), 18, std::nullopt, std::nullopt, now);
    ASSERT_EQ(minutes.size(), 18u);
    ASSERT_EQ(minutes.front().OpenTime(), DateTime::Utc(2026, 6, 1, 12));
    const auto hours = market.Candles(ticker, TavlinTimeframe::OneHour(), 1, std::nullopt, std::nullopt, now);
    ASSERT_EQ(hours.size(), 1u);
    const CandleDto& hour = hours[0];
    EXPECT_FALSE(hour.IsFinalized());
    EXPECT_EQ(hour.Open(), minutes.front().Open());
    EXPECT_EQ(hour.Close(), minutes.back().Close());
    // The starting values lie outside the prices, so the first minute replaces both high and low.
    double high = 0;
    double low = 1e300;
    double volume = 0;
    for (const CandleDto& m : minutes) {
        high = std::max(high, m.High());
        low = std::min(low, m.Low());
        volume += m.Volume();
    }
    EXPECT_EQ(hour.High(), high);
    EXPECT_EQ(hour.Low(), low);
    // Volume is a sum of doubles, whose rounding depends on the order of adding, so it gets a
    // relative tolerance; high and low are picked values and must match exactly.
    EXPECT_NEAR(hour.Volume(), volume, 1e-9 * volume);
}

// The price of a tick is the forming minute's close; its change is the fraction since the day opened.
TEST(FormingCandleTest, ATickIsTheFormingPriceAndTheDaysChange) {
    const TickerDto& ticker = Ticker("kraken", "ETHUSD", "spot");
    const DateTime now = DateTime::Utc(2026, 6, 1, 15, 4, 9);
    const auto tick = market.Tick(ticker, now);
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->Exchange(), "kraken");
    EXPECT_EQ(tick->Symbol(), "ETHUSD");
    EXPECT_EQ(tick->Market(), "spot");
    EXPECT_EQ(tick->Timestamp(), now);
    EXPECT_EQ(tick->Last(), FormingMinute(ticker, now).Close());
    const auto day = market.Candles(ticker, TavlinTimeframe::OneDay(), 1, std::nullopt, std::nullopt, now).back();
    // Despite its name the member holds a fraction: a day that opened at 100 and stands at 103
    // gives 0.03, not 3.
    EXPECT_DOUBLE_EQ(tick->ChangePercent(), (day.Close() - day.Open()) / day.Open());
    EXPECT_LT(std::abs(tick->ChangePercent()), 0.5);
    // The day's volume is valued at the current close, not summed trade by trade at the prices of
    // the time.
    EXPECT_DOUBLE_EQ(tick->QuoteVolume(), day.Volume() * day.Close());

    EXPECT_FALSE(market.Tick(Ticker("kraken", "LUNAUSD", "spot"), now));
    // Nor has a delisted coin minutes after its delisting, or any coin before its history began.
    const auto minuteOf = [](DateTime time) {
        return (time.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMinute;
    };
    const std::int32_t luna = Ticker("kraken", "LUNAUSD", "spot").TickerId;
    // The delisting is an exclusive end: 23:59 on 12 May 2022 is the last minute with a candle,
    // and midnight after it has none.
    EXPECT_TRUE(market.MinuteCandle(luna, minuteOf(DateTime::Utc(2022, 5, 12, 23, 59))));
    EXPECT_FALSE(market.MinuteCandle(luna, minuteOf(DateTime::Utc(2022, 5, 13))));
    EXPECT_FALSE(market.MinuteCandle(luna, minuteOf(DateTime::Utc(2021, 1, 31, 23, 59))));
    EXPECT_FALSE(market.MinuteCandle(Ticker("kraken", "FTTUSD", "spot").TickerId, minuteOf(DateTime::Utc(2022, 1, 1))));
    EXPECT_FALSE(market.Tick(Ticker("kraken", "FTTUSD", "spot"), now));
}

TEST(FormingCandleTest, TheSameSeedDrawsTheSameMarket) {
    const devserver::SyntheticMarket again(42);
    const devserver::SyntheticMarket other(43);
    const DateTime now = DateTime::Utc(2026, 6, 1, 12, 30, 20);
    ASSERT_EQ(again.Tickers().size(), market.Tickers().size());
    for (std::size_t i = 0; i < market.Tickers().size(); ++i) {
        const TickerDto& ticker = market.Tickers()[i];
        // A ticker without an inception date has no candles, so the size check below would fail
        // for it.
        if (!ticker.InceptionDate) continue;
        // Inactive tickers are asked for bars up to a date before the delisting, since at `now`
        // their history is over. The date goes in as the end of the range, and `now` stays the
        // same for all.
        const DateTime at = ticker.IsActive ? now : DateTime::Utc(2022, 5, 1);
        const auto mine = market.Candles(ticker, TavlinTimeframe::OneHour(), 3, std::nullopt, at, now);
        const auto theirs = again.Candles(again.Tickers()[i], TavlinTimeframe::OneHour(), 3, std::nullopt, at, now);
        const auto others = other.Candles(other.Tickers()[i], TavlinTimeframe::OneHour(), 3, std::nullopt, at, now);
        ASSERT_EQ(mine.size(), 3u) << ticker.Symbol;
        EXPECT_EQ(mine, theirs) << ticker.Symbol;
        // One differing close is enough to tell the seeds apart. The comparison pairs tickers by
        // index, so the order of the list must not depend on the seed.
        EXPECT_NE(mine.back().Close(), others.back().Close()) << ticker.Symbol;
    }
}

}  // namespace
}  // namespace tavlin::testing
