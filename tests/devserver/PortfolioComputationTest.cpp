// The portfolio job as the development server computes it: the slices summed on the union of their bar
// times, the common span, a constituent without candles skipped, an unreadable document named in the
// failure, the figures of the summed curve and of all the trades.
#include <gtest/gtest.h>

#include <stdexcept>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/starters/StarterStrategies.h"
#include "devserver/market/SyntheticMarket.h"
#include "devserver/research/PortfolioComputation.h"
#include "devserver/routes/ComputedResearchRoutes.h"

namespace tavlin::testing {
namespace {

using devserver::PortfolioComputation;

// Hours from midnight UTC on 1 May 2026, so T(5) is 05:00 that day.
DateTime T(int hour) { return DateTime::Utc(2026, 5, 1) + TimeSpan::FromHours(hour); }

TEST(PortfolioComputationTest, SlicesAreSummedOnTheUnionOfTheirTimesEachKeepingItsLastValue) {
    // An hourly slice and a two-hourly one starting later; 1,000 of cash.
    const std::vector<PortfolioComputation::Slice> slices = {
        {{{T(0), 4000}, {T(1), 4100}, {T(2), 4050}, {T(3), 4200}}, 4000},
        {{{T(1), 3000}, {T(3), 2900}, {T(5), 3100}}, 3000},
    };
    // The points are the times found in at least one slice: hour 4 is in neither, so the sum goes
    // from hour 3 straight to hour 5. At hour 2 the second slice has no point and counts with its
    // 3,000 from hour 1, which gives 4,050 + 3,000 + 1,000 = 8,050.
    const std::vector<EquityPoint> sum = PortfolioComputation::SumCurves(slices, 1000);
    const std::vector<std::pair<int, double>> expected = {
        {0, 4000 + 3000 + 1000},  // the second slice still holds its capital
        {1, 4100 + 3000 + 1000}, {2, 4050 + 3000 + 1000},
        {3, 4200 + 2900 + 1000}, {5, 4200 + 3100 + 1000},  // the first slice keeps its last value
    };
    // A fatal check, because the loop below indexes expected by the positions of sum.
    ASSERT_EQ(sum.size(), expected.size());
    for (std::size_t i = 0; i < sum.size(); ++i) {
        EXPECT_EQ(sum[i].Time, T(expected[i].first)) << i;
        EXPECT_DOUBLE_EQ(sum[i].Equity, expected[i].second) << i;
    }
    // Without slices there are no times to put points on, so the curve is empty, not a flat line
    // at the 500 of cash.
    EXPECT_TRUE(PortfolioComputation::SumCurves({}, 500).empty());
}

TEST(PortfolioComputationTest, TheCommonSpanIsTheFinestTimeframesBarsEndingNow) {
    std::vector<PortfolioConstituentDto> constituents(3);
    constituents[0].Timeframe = "4h";
    constituents[1].Timeframe = "15m";
    constituents[2].Timeframe = "1d";
    const DateTime now = DateTime::Utc(2026, 6, 1, 12, 0, 0);
    const auto span = PortfolioComputation::CommonSpan(constituents, now);
    EXPECT_EQ(span.End, now);
    // Of 4h, 15m and 1d the finest is 15m, so the span is SpanBars quarter hours long for all
    // three constituents, the daily one included.
    EXPECT_EQ(span.End - span.Start, TimeSpan::FromMinutes(15.0 * PortfolioComputation::SpanBars));
    // One timeframe that can't be read fails the whole span; it isn't passed over in favour of the
    // two good ones.
    constituents[1].Timeframe = "7x";
    EXPECT_THROW(PortfolioComputation::CommonSpan(constituents, now), std::runtime_error);
}

class PortfolioRunTest : public ::testing::Test {
protected:
    // Every constituent trades the first starter strategy on hourly spot candles, so the tests
    // vary just the name, the symbol and the share of the capital.
    PortfolioConstituentDto Constituent(const char* name, const char* symbol, double pct) {
        PortfolioConstituentDto c;
        c.Id = std::string("id-") + name;
        c.Name = name;
        c.Exchange = "binance";
        c.Symbol = symbol;
        c.Market = "Spot";
        c.Timeframe = "1h";
        c.AllocationPercent = pct;
        c.StrategyJson = Strategy::WriteStrategyJson(*StarterStrategies::All().front().Strategy);
        return c;
    }
    // Runs the job in the calling thread with a cancel flag that stays false. The candles come
    // from the fixture's market through the routes' WindowCandles, so an unknown symbol is met
    // here as it would be there.
    std::optional<PortfolioJobResult> Run(const PortfolioJobRequest& request) {
        const std::atomic<bool> canceled{false};
        return PortfolioComputation::Run(
            request, now,
            [this](const PortfolioConstituentDto& c, const PortfolioComputation::Span& span) {
                return devserver::ComputedResearchRoutes::WindowCandles(market, now, c.Exchange, c.Symbol, c.Market,
                                                                        c.Timeframe, span.Start, span.End);
            },
            2, canceled, {});
    }
    devserver::SyntheticMarket market;
    // A fixed time, given both to the job and to the candle source, so that the span and the
    // candles end at the same moment.
    DateTime now = DateTime::Utc(2026, 6, 1, 12, 0, 0);
};

TEST_F(PortfolioRunTest, AConstituentWithoutCandlesIsSkippedAndItsShareStaysCash) {
    PortfolioJobRequest request;
    request.TotalCapital = 10000;
    request.Constituents = {Constituent("Btc", "BTCUSDT", 40), Constituent("Nowhere", "NOSUCHCOIN", 30)};
    const auto result = Run(request);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->Skipped->size(), 1u);
    EXPECT_EQ((*result->Skipped)[0], "Nowhere");
    ASSERT_EQ(result->Constituents->size(), 1u);
    const PortfolioConstituentResultDto& btc = (*result->Constituents)[0];
    EXPECT_DOUBLE_EQ(btc.AllocatedCapital, 4000);
    // Shares of 40% and 30% leave 30% of 10,000 unassigned, which is this 3,000. The skipped
    // constituent's 3,000 isn't counted here, though it lies idle in the curve as well: 3,000 +
    // 3,000 make the 6,000 below.
    EXPECT_DOUBLE_EQ(result->FreeCapital, 3000);
    // The curve is the slice plus 6,000 that never move: its last point is the slice's end plus the cash.
    ASSERT_GT(result->EquityCurve->size(), 1000u);
    EXPECT_NEAR(result->EquityCurve->back().Equity, 4000 + btc.DollarContribution + 6000, 1e-6);
    // The return is a fraction of the total capital, not a percentage nor a share of the 4,000
    // invested: a gain of 500 gives 0.05.
    EXPECT_NEAR(result->TotalReturn, btc.DollarContribution / 10000, 1e-12);
    EXPECT_NEAR(result->FinalCapital, 10000 + btc.DollarContribution, 1e-6);
}

TEST_F(PortfolioRunTest, ADocumentThisServerCannotReadFailsTheJobNamingItsConstituent) {
    PortfolioJobRequest request;
    // The shares add up to 90%, so the failure can only come from the document.
    PortfolioConstituentDto future = Constituent("Future", "BTCUSDT", 50);
    future.StrategyJson = R"({"formatVersion":99,"entry":[],"exit":[]})";
    request.Constituents = {Constituent("Btc", "BTCUSDT", 40), future};
    try {
        Run(request);
        FAIL() << "the job ran";
    } catch (const std::runtime_error& error) {
        // rfind from position 0 finds the prefix only at the very start, so this is a starts-with
        // check. The escapes are the UTF-8 bytes of curly quotes; the literal is split before
        // "Future" because F is a hex digit and would be read as part of the escape.
        EXPECT_EQ(std::string(error.what())
                      .rfind("\xE2\x80\x9C"
                             "Future\xE2\x80\x9D: ",
                             0),
                  0u)
            << error.what();
    }
    // Both documents can be read here, but 70% + 40% is more than the whole capital, and the job
    // refuses it.
    request.Constituents = {Constituent("A", "BTCUSDT", 70), Constituent("B", "ETHUSDT", 40)};
    EXPECT_THROW(Run(request), std::runtime_error);
}

}  // namespace
}  // namespace tavlin::testing
