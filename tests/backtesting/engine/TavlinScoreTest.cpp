/*
 * Checks a 0 to 100 score for a backtest, the table that explains it and the number texts in that
 * table. Five statistics are capped to shares from 0 to 1, weighted, summed and scaled by a factor
 * that grows with the trade count. The fixture pins the classic locale around each test, because
 * the texts follow the process-wide locale. The last test checks that a whole result gives the
 * same outcome as its separate statistics.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "backtesting/engine/results/BacktestResult.h"
#include "backtesting/engine/score/LocaleNumberText.h"
#include "backtesting/engine/score/TavlinScore.h"

namespace tavlin {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::nan("");

// A decimal comma and dots between thousands, as many European locales write numbers.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The char with value 3 asks for groups of three digits, so 1234 becomes 1.234 where grouping
    // is applied.
    std::string do_grouping() const override { return "\3"; }
};

// Pins the process locale for one test and puts the previous one back.
class LocaleScope {
public:
    // global() installs the new locale and returns the old one, so one call both switches and
    // saves.
    explicit LocaleScope(const std::locale& locale) : previous_(std::locale::global(locale)) {}
    ~LocaleScope() { std::locale::global(previous_); }

private:
    std::locale previous_;
};

class TavlinScoreTest : public ::testing::Test {
protected:
    // Built before the test body, so expected texts can rely on a decimal point. A scope opened
    // inside a test ends first and hands back this locale.
    LocaleScope classic_{std::locale::classic()};
};

TEST_F(TavlinScoreTest, NormalizeCapsToZeroAndOne) {
    struct Case {
        double value, cap, expected;
    };
    const Case cases[] = {
        {1.25, 2.5, 0.5}, {2.5, 2.5, 1}, {5, 2.5, 1}, {-1, 2.5, 0}, {NaN, 2.5, 0}, {Inf, 2.5, 1}, {-Inf, 2.5, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(TavlinScore::Normalize(c.value, c.cap), c.expected) << c.value;
}

TEST_F(TavlinScoreTest, ScoresFromTheWorkedCases) {
    struct Case {
        int trades;
        double sharpe, sortino, calmar, drawdown, profitFactor;
        int expected;
    };
    // In the second row the five shares are 1.25 / 2.5, 1.75 / 3.5, 1.5 / 3, 1 - 0.25 / 0.5 and (2
    // - 1) / (3 - 1), each one half; 30 trades scale by 1, which gives 50. Ten trades scale by
    // sqrt(10 / 30) = 0.577.
    const Case cases[] = {
        {30, 2.5, 3.5, 3, 0, 3, 100},      {30, 1.25, 1.75, 1.5, 0.25, 2, 50},
        {0, 2.5, 3.5, 3, 0, 3, 0},         {10, 2.5, 3.5, 3, 0, 3, 58},  // raw 57.735…
        {30, 0, 0, 0, 0, Inf, 32},          // drawdown 0.17 and an unbeaten profit factor 0.15
        {30, 0, 0, 0, 0, 0.5, 17},          // profit factor below 1 earns nothing
        {30, 0, 0, 0, -0.2, 0, 10},         // -0.2 counts like 0.2: 0.6 × 0.17 = 10.2
        {30, NaN, NaN, NaN, 0, NaN, 17},    // NaN statistics count as 0
        {30, 2.5, 3.5, 3, NaN, 3, 0},       // a NaN drawdown voids the score
        {-5, 2.5, 3.5, 3, 0, 3, 0},         // a negative count has no square root
        {100, 10, 10, 10, -0.0, Inf, 100},  // capped at 100
    };
    for (const Case& c : cases) {
        const auto [score, breakdown] =
            TavlinScore::Detail(c.trades, c.sharpe, c.sortino, c.calmar, c.drawdown, c.profitFactor);
        EXPECT_EQ(score, c.expected) << c.trades << " " << c.sharpe << " " << c.drawdown;
        EXPECT_EQ(breakdown.Rows.size(), 6u);
    }
}

TEST_F(TavlinScoreTest, PointsRoundHalvesToEven) {
    // Sharpe ratios whose capped share times 100 is exactly a half.
    struct Case {
        double sharpe;
        const char* points;
    };
    // 0.3125 / 2.5 is 0.125, and 12.5 points go down to 12; 0.9375 gives 37.5, which goes up to
    // 38.
    const Case cases[] = {{0.3125, "12/100"}, {0.9375, "38/100"}, {1.5625, "62/100"}, {2.1875, "88/100"}};
    for (const Case& c : cases) {
        const auto [score, breakdown] = TavlinScore::Detail(30, c.sharpe, 0, 0, 0, 0);
        EXPECT_EQ(breakdown.Rows[0].Points, c.points) << c.sharpe;
    }
}

TEST_F(TavlinScoreTest, BreakdownTexts) {
    // The drawdown row shows 12.3% but its points come from the unrounded value: 1 - 0.1234 / 0.5
    // = 0.753, so 75.
    const auto [score, breakdown] = TavlinScore::Detail(10, 1.8, 3.5, -0.4, 0.1234, Inf);
    EXPECT_EQ(
        breakdown.Header,
        "Tavlin Score \u2014 a heuristic triage aid, not a verdict.\nRisk-adjusted blend, scaled by sample size.");
    const std::vector<ScoreBreakdownRow> expected{
        {"Sharpe", "1.80", "72/100", "\u00D7 0.28"},           {"Sortino", "3.50", "100/100", "\u00D7 0.22"},
        {"Calmar", "-0.40", "0/100", "\u00D7 0.18"},           {"Max drawdown", "12.3%", "75/100", "\u00D7 0.17"},
        {"Profit factor", "\u221E", "100/100", "\u00D7 0.15"}, {"Trades", "10", "", "\u00D7 0.58 (low)"},
    };
    EXPECT_EQ(breakdown.Rows, expected);
    EXPECT_EQ(breakdown.Rows[0].Weight, "× 0.28");  // U+00D7, not the letter x

    const auto [fullScore, full] = TavlinScore::Detail(30, 2.5, 3.5, 3, 0, 3);
    EXPECT_EQ(fullScore, 100);
    // The loop leaves out row 5, the trade count, which scales the sum and has no points of its
    // own.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(full.Rows[i].Points, "100/100");
    EXPECT_EQ(full.Rows[5].Weight, "\u00D7 1.00");
    EXPECT_EQ(full.Rows[3].Value, "0.0%");

    const auto [noScore, none] = TavlinScore::Detail(0, 1, 1, 1, 0, 1);
    EXPECT_EQ(noScore, 0);
    EXPECT_EQ(none.Rows[5].Value, "0");
    EXPECT_EQ(none.Rows[5].Weight, "\u00D7 0.00 (low)");
}

TEST_F(TavlinScoreTest, TextsFollowTheLocale) {
    // The new locale takes ownership of the facet and deletes it with its last copy, so the bare
    // new does not leak.
    const LocaleScope comma(std::locale(std::locale::classic(), new CommaPunct));
    const auto [score, breakdown] = TavlinScore::Detail(12, 1.8, 0, 0, 0.256, 1.5);
    EXPECT_EQ(breakdown.Rows[0].Value, "1,80");
    EXPECT_EQ(breakdown.Rows[0].Weight, "\u00D7 0,28");
    EXPECT_EQ(breakdown.Rows[3].Value, "25,6%");
    EXPECT_EQ(breakdown.Rows[5].Weight, "\u00D7 0,63 (low)");
    EXPECT_EQ(LocaleNumberText::Percent(12.3456, 1), "1.234,6%");
    // Percent groups the thousands, Fixed does not, though both take the decimal comma.
    EXPECT_EQ(LocaleNumberText::Fixed(1234.5, 2), "1234,50");
}

TEST_F(TavlinScoreTest, FixedNumbersRoundHalfAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // 1.005 and 2.675 are stored slightly below those decimals, so rounding the binary value would
    // give 1.00 and 2.67. The expected texts round the decimal as written. A value that rounds to
    // zero loses its minus sign.
    const Case cases[] = {
        {0.125, 2, "0.13"},    {-0.125, 2, "-0.13"}, {1.005, 2, "1.01"},      {2.675, 2, "2.68"},
        {0, 2, "0.00"},        {-0.001, 2, "0.00"},  {999.996, 2, "1000.00"}, {1e20, 2, "100000000000000000000.00"},
        {0.000123, 2, "0.00"}, {NaN, 2, "NaN"},      {-Inf, 2, "-\u221E"},
    };
    for (const Case& c : cases) EXPECT_EQ(LocaleNumberText::Fixed(c.value, c.decimals), c.expected) << c.value;
    EXPECT_EQ(LocaleNumberText::Percent(0.1455, 1), "14.6%");
    EXPECT_EQ(LocaleNumberText::Percent(1, 1), "100.0%");
}

TEST_F(TavlinScoreTest, DetailForReadsTheResult) {
    std::vector<EquityPoint> curve;
    const double equity[] = {10000, 10100, 9900, 10300, 10200, 10600};
    for (int i = 0; i < 6; ++i) curve.push_back({DateTime::Utc(2024, 1, 1 + i), equity[i]});
    std::vector<Trade> trades;
    for (int i = 0; i < 4; ++i) {
        Trade trade;
        trade.EntryPrice = 100;
        // Prices alternate between 10 up and 5 down, so the result holds both winners and losers.
        trade.ExitPrice = i % 2 == 0 ? 110 : 95;
        trade.Quantity = 1;
        trades.push_back(trade);
    }
    const BacktestResult result(trades, curve, std::nullopt, {}, {}, 10000, 10600);
    // Only the forwarding is tested: the statistics come from the result itself, so a change in
    // how they are computed does not break this test.
    EXPECT_EQ(TavlinScore::DetailFor(result),
              TavlinScore::Detail(4, result.SharpeRatio(), result.SortinoRatio(), result.CalmarRatio(),
                                  result.MaxDrawdown(), result.ProfitFactor()));
}

}  // namespace
}  // namespace tavlin
