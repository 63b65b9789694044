// The rules of the discovery features apart from their controls, as tables of cases: the run request
// from the form, the reward-to-risk readout, the list's filters and sorts, the buy-and-hold test, the
// timeframe labels, the confidence, the median, the durations, and the table's group and row order.
#include <gtest/gtest.h>

#include <QLocale>

#include "desktop/Views/MainWindow/features/discovery/DiscBhFilter.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryListView.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryRequestForm.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryTableRules.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryTimeframes.h"

namespace tavlin {
namespace {

// Checks the discovery rules as plain functions, with no window or service: each test fills a
// form, a result or a list by hand and compares what the rule returns. Result builds the rows that
// the list and table tests share, leaving every other field at its default, so a case sets only
// what it is about. Many cases sit on an edge (a tie, a half, a missing value, a code outside the
// known ones), because there a small change to a rule first shows.
DiscoveryResultDto Result(const char* symbol, const char* timeframe, int oos, double ret = 0) {
    DiscoveryResultDto r;
    r.Symbol = symbol;
    r.Timeframe = timeframe;
    r.OutOfSampleScore = oos;
    r.TotalReturn = ret;
    return r;
}

// Writes each result as symbol/score, such as "BTCUSDT/70", so one comparison checks the order and
// tells apart rows with the same symbol. A missing symbol becomes "-".
std::vector<std::string> Symbols(const std::vector<DiscoveryResultDto>& results) {
    std::vector<std::string> list;
    for (const auto& r : results) list.push_back(r.Symbol.value_or("-") + "/" + std::to_string(r.OutOfSampleScore));
    return list;
}

TEST(DiscoveryRequestFormRules, DefaultsClampsAndTheMarketLeftToTheCaller) {
    // A form nobody has touched must still give a complete request; these are the values it falls
    // back to.
    const DiscoveryRunRequest empty = DiscoveryRequestForm{}.BuildDiscoveryRequest();
    EXPECT_EQ(empty.TimeLimitSeconds, 0);
    EXPECT_DOUBLE_EQ(empty.TrainFraction, 0.7);
    EXPECT_EQ(empty.TopN, 10);
    EXPECT_EQ(empty.StopLossMinPct, 2);
    EXPECT_EQ(empty.StopLossMaxPct, 20);
    EXPECT_EQ(empty.TakeProfitMinPct, 3);
    EXPECT_EQ(empty.TakeProfitMaxPct, 40);
    EXPECT_EQ(empty.MaxEntryConditions, 2);
    EXPECT_EQ(empty.Thoroughness, DiscoveryThoroughness::Standard);
    EXPECT_EQ(empty.Budget, 0);
    EXPECT_EQ(empty.Objective, "TavlinScore");
    EXPECT_FALSE(empty.WindowStart || empty.WindowEnd);

    struct Case {
        std::optional<double> Train;
        double Fraction;
    };
    // The percentage is divided by 100 and held between 0.3 and 0.9: 95 becomes 0.9, 10 becomes
    // 0.3, 55 passes as 0.55. The cases 90 and 30 show that the limits themselves are allowed.
    for (const Case c : {Case{95, 0.9}, Case{10, 0.3}, Case{55, 0.55}, Case{90, 0.9}, Case{30, 0.3}}) {
        DiscoveryRequestForm form;
        form.TrainPct = c.Train;
        EXPECT_DOUBLE_EQ(form.BuildDiscoveryRequest().TrainFraction, c.Fraction) << *c.Train;
    }
    struct Limit {
        std::optional<double> Minutes;
        double Seconds;
    };
    // Minutes become seconds, 90 × 60 = 5400. A negative limit and a missing one both give 0, and
    // a whole day of 1440 minutes goes through uncut.
    for (const Limit c : {Limit{90, 5400}, Limit{-5, 0}, Limit{std::nullopt, 0}, Limit{1440, 86400}}) {
        DiscoveryRequestForm form;
        form.TimeLimitMinutes = c.Minutes;
        EXPECT_DOUBLE_EQ(form.BuildDiscoveryRequest().TimeLimitSeconds, c.Seconds);
    }
    DiscoveryRequestForm form;
    form.Depth = 1;
    form.Thoroughness = DiscoveryThoroughness::Quick;
    // The fraction is cut off, not rounded: 7.9 asks for 7 results, not 8.
    form.TopN = 7.9;
    form.StopLossMin = 30;  // above its maximum: sent as it stands
    form.StopLossMax = 5;
    const DiscoveryRunRequest sent = form.BuildDiscoveryRequest();
    EXPECT_EQ(sent.TopN, 7);
    EXPECT_EQ(sent.MaxEntryConditions, 1);
    EXPECT_EQ(sent.Thoroughness, DiscoveryThoroughness::Quick);
    EXPECT_EQ(sent.StopLossMinPct, 30);
    EXPECT_EQ(sent.StopLossMaxPct, 5);
}

TEST(DiscoveryRequestFormRules, RewardToRiskReadout) {
    struct Case {
        std::optional<double> StopMax, TargetMin;
        const char* Text;
        const char* Brush;
    };
    // The ratio is the smallest target over the largest stop, 3 / 20 = 0.15. A missing or zero
    // stop gives 0 instead of a division by zero. Amber starts at 0.5 and green at 1. The last
    // case, 4.99 / 10 = 0.499, prints as 0.50 yet stays red, because the brush is chosen from the
    // unrounded ratio.
    const Case cases[] = {{20, 3, "0.15", "AccentRed"},           {10, 5, "0.50", "Amber"},
                          {4, 4, "1.00", "AccentGreen"},          {0, 3, "0.00", "AccentRed"},
                          {std::nullopt, 3, "0.00", "AccentRed"}, {2, std::nullopt, "0.00", "AccentRed"},
                          {10, 4.99, "0.50", "AccentRed"}};
    for (const Case& c : cases) {
        DiscoveryRequestForm form;
        form.StopLossMax = c.StopMax;
        form.TakeProfitMin = c.TargetMin;
        const double ratio = form.RewardToRisk();
        EXPECT_EQ(QString::number(ratio, 'f', 2), c.Text);
        EXPECT_STREQ(DiscoveryRequestForm::RewardToRiskBrush(ratio), c.Brush) << c.Text;
    }
}

TEST(DiscoveryListRules, FiltersSearchAndFourSorts) {
    // The rows differ in the case of symbol and timeframe on purpose: "btcusdt" on "1H" beside
    // "BTCUSDT" on "4h" shows which rules ignore case and which don't. "7x" is a code without a
    // label.
    std::vector<DiscoveryResultDto> results = {Result("ETHUSDT", "1h", 50, 0.10), Result("BTCUSDT", "4h", 70, 0.05),
                                               Result("btcusdt", "1H", 70, 0.20), Result("SOLUSDT", "7x", 30, -0.1)};
    results[0].FoundAtUtc = DateTime::Utc(2026, 1, 3);
    results[1].FoundAtUtc = DateTime::Utc(2026, 1, 5);
    results[2].FoundAtUtc = DateTime::Utc(2026, 1, 1);
    results[3].SummaryText = "RSI dips on eth news";
    results[3].BuyHoldReturn = -0.1;  // a tie: not beaten

    DiscoveryListView view;
    EXPECT_EQ(Symbols(DiscoveryListView::Apply(results, view)),
              (std::vector<std::string>{"btcusdt/70", "BTCUSDT/70", "ETHUSDT/50", "SOLUSDT/30"}))
        << "score ties broken by the higher return";
    view.SortMode = DiscoveryListView::ReturnHighToLow;
    EXPECT_EQ(Symbols(DiscoveryListView::Apply(results, view)),
              (std::vector<std::string>{"btcusdt/70", "ETHUSDT/50", "BTCUSDT/70", "SOLUSDT/30"}));
    // The dates are 5, 3 and 1 January; the SOLUSDT row was given none and comes last.
    view.SortMode = DiscoveryListView::MostRecent;
    EXPECT_EQ(Symbols(DiscoveryListView::Apply(results, view)),
              (std::vector<std::string>{"BTCUSDT/70", "ETHUSDT/50", "btcusdt/70", "SOLUSDT/30"}));
    view.SortMode = DiscoveryListView::SymbolAToZ;
    const auto bySymbol = Symbols(DiscoveryListView::Apply(results, view));
    // Only the first three places are compared, which leaves "btcusdt" in the fourth: this sort
    // puts capitals before small letters, so the two spellings don't end up side by side.
    EXPECT_EQ(std::vector<std::string>(bySymbol.begin(), bySymbol.begin() + 3),
              (std::vector<std::string>{"BTCUSDT/70", "ETHUSDT/50", "SOLUSDT/30"}));
    // The same symbol twice: the higher out-of-sample score first.
    const std::vector<DiscoveryResultDto> twice = {Result("ETHUSDT", "1h", 10), Result("ETHUSDT", "4h", 40)};
    EXPECT_EQ(Symbols(DiscoveryListView::Apply(twice, view)), (std::vector<std::string>{"ETHUSDT/40", "ETHUSDT/10"}));

    struct Case {
        const char* Name;
        std::string Timeframe;
        DiscBhFilter Bh;
        QString Search;
        std::size_t Kept;
    };
    // Timeframes match without regard to case, so "1h" keeps the ETHUSDT and btcusdt rows and "7X"
    // finds "7x". The search text is trimmed and also looks in the summary: " eth " finds ETHUSDT
    // by symbol and SOLUSDT by "eth news". In the return case only SOLUSDT drops out, at -0.1
    // against -0.1.
    const Case cases[] = {{"1h keeps 1H too", "1h", DiscBhFilter::Off, "", 2},
                          {"a timeframe nothing has", "15m", DiscBhFilter::Off, "", 0},
                          {"spaces filter nothing", "", DiscBhFilter::Off, "   ", 4},
                          {"eth: symbol or summary", "", DiscBhFilter::Off, " eth ", 2},
                          {"nothing matches", "", DiscBhFilter::Off, "doge", 0},
                          {"beats the return (a tie does not)", "", DiscBhFilter::Return, "", 3},
                          {"7x stays a code", "7X", DiscBhFilter::Off, "", 1}};
    for (const Case& c : cases) {
        DiscoveryListView narrowed;
        narrowed.TimeframeFilter = c.Timeframe;
        narrowed.BhFilter = c.Bh;
        narrowed.Search = c.Search;
        EXPECT_EQ(DiscoveryListView::Apply(results, narrowed).size(), c.Kept) << c.Name;
    }
    // The blank timeframe of X must not become an item, and "1h" and "1H" give one item between
    // them. The items are ordered as text and not by length of time, which is why "12h" stands
    // before "1h" and "30m" before "4h".
    results.push_back(Result("X", "  ", 1));
    results.push_back(Result("Y", "12h", 1));
    results.push_back(Result("Z", "30m", 1));
    EXPECT_EQ(DiscoveryListView::TimeframeItems(results), (std::vector<std::string>{"12h", "1h", "30m", "4h", "7x"}));
    EXPECT_TRUE(DiscoveryListView::TimeframeItems({}).empty());
}

TEST(DiscoveryListRules, BuyAndHoldTestsAndTimeframeLabels) {
    DiscoveryResultDto r;
    r.TotalReturn = 0.2;
    r.BuyHoldReturn = 0.2;
    r.SharpeRatio = 1.5;
    r.BuyHoldSharpe = 1.0;
    // The same result fails one test and passes another: its return only equals buy-and-hold (0.2
    // against 0.2), while its Sharpe ratio is higher (1.5 against 1.0).
    EXPECT_TRUE(PassesBhFilter(r, DiscBhFilter::Off));
    EXPECT_FALSE(PassesBhFilter(r, DiscBhFilter::Return));
    EXPECT_TRUE(PassesBhFilter(r, DiscBhFilter::RiskAdjusted));
    // A value outside the enum filters nothing, just like Off.
    EXPECT_TRUE(PassesBhFilter(r, static_cast<DiscBhFilter>(9)));

    EXPECT_EQ(DiscoveryTimeframes::TimeframeLabel(std::string("1h")), "1 Hour");
    EXPECT_EQ(DiscoveryTimeframes::TimeframeLabel(std::string("15m")), "15 Minutes");
    // An unknown code is shown as it is, and a missing one as empty text.
    EXPECT_EQ(DiscoveryTimeframes::TimeframeLabel(std::string("7x")), "7x");
    EXPECT_EQ(DiscoveryTimeframes::TimeframeLabel(std::nullopt), "");
    // Unlike the label, parsing has to give a real timeframe, so an unknown code falls back to one
    // day.
    EXPECT_EQ(DiscoveryTimeframes::ParseTimeframeOrDay(std::string("7x")).Value(), "1d");
    EXPECT_EQ(DiscoveryTimeframes::ParseTimeframeOrDay(std::string("4h")).Value(), "4h");
    // Positions count from 0. A code that is not scanned, such as 6h, gets 10, one past the last
    // of the ten scan timeframes, and so sorts behind them.
    EXPECT_EQ(DiscoveryTimeframes::ScanPosition(std::string("5m")), 0u);
    EXPECT_EQ(DiscoveryTimeframes::ScanPosition(std::string("6h")), 10u);
}

TEST(DiscoveryTableRulesTest, ConfidenceMedianAndDurations) {
    DiscoveryResultDto lucky;  // 0 folds, too few lockbox trades, no evaluations: 42.5 to even
    EXPECT_EQ(DiscoveryTableRules::DiscoveryConfidence(lucky), 42);
    DiscoveryResultDto solid;
    solid.FoldsPassed = 3;
    solid.FoldsTotal = 4;
    solid.LockboxTrades = 5;
    solid.LockboxAlpha = 0.02;
    solid.EvaluationsRun = 1000;
    // Three folds of four give 75, and the discount for 1000 evaluations makes it 75 × 0.914 =
    // 68.55, rounded to 69. The positive lockbox alpha costs nothing here; the negative one below
    // brings in the factor 0.55.
    EXPECT_EQ(DiscoveryTableRules::DiscoveryConfidence(solid), 69);
    solid.LockboxAlpha = -0.01;  // 75 × 0.55 × 0.914
    EXPECT_EQ(DiscoveryTableRules::DiscoveryConfidence(solid), 38);
    solid.EvaluationsRun = 90;  // no discount up to 90
    solid.LockboxAlpha = 1;
    // With neither discount in force the fold share is left alone, 3 / 4 = 75.
    EXPECT_EQ(DiscoveryTableRules::DiscoveryConfidence(solid), 75);

    struct Median {
        std::vector<int> Scores;
        int Value;
    };
    // The scores are sorted first, so {9, 1, 5} gives 5. With an even count the two middle scores
    // are averaged and a half goes to the even number: 3.5 becomes 4, but 4.5 becomes 4 and 2.5
    // becomes 2. No scores give 0.
    for (const Median& c : {Median{{}, 0}, Median{{5}, 5}, Median{{4, 3}, 4}, Median{{4, 5}, 4}, Median{{9, 1, 5}, 5},
                            Median{{1, 2, 3, 10}, 2}, Median{{1, 6, 2, 9}, 4}}) {
        EXPECT_EQ(DiscoveryTableRules::MedianScore(c.Scores), c.Value);
    }
    struct Duration {
        double Seconds;
        const char* Text;
    };
    // At most two units are shown and the rest is dropped: 3725 seconds are 1h 2m 5s and read "1h
    // 2m". Hours don't roll over into days, so 90000 seconds read "25h 0m".
    for (const Duration& c : {Duration{59, "59s"}, Duration{61, "1m 1s"}, Duration{3725, "1h 2m"},
                              Duration{90000, "25h 0m"}, Duration{200, "3m 20s"}, Duration{0, "0s"}}) {
        EXPECT_EQ(DiscoveryTableRules::FormatDuration(TimeSpan::FromSeconds(c.Seconds)), c.Text);
    }
    // A verdict outside the enum still has to be drawn: its number stands in for the name, in red.
    EXPECT_EQ(DiscoveryTableRules::VerdictName(static_cast<WalkForwardVerdict>(7)), "7");
    EXPECT_STREQ(DiscoveryTableRules::VerdictBrush(static_cast<WalkForwardVerdict>(7)), "AccentRed");
    EXPECT_STREQ(DiscoveryTableRules::VerdictBrush(WalkForwardVerdict::Mixed), "Amber");
}

TEST(DiscoveryTableRulesTest, GroupsFollowTheScanOrderAndRowsSortStably) {
    const std::vector<DiscoveryResultDto> results = {Result("A", "1w", 10), Result("B", "5m", 20),
                                                     Result("C", "6h", 30), Result("D", "1h", 40),
                                                     Result("E", "5m", 50), Result("F", "1H", 5)};
    // The rows are pointers into `results`, which therefore has to outlive them and must not grow
    // while they are in use.
    std::vector<const DiscoveryResultDto*> rows;
    for (const auto& r : results) rows.push_back(&r);
    const auto groups = DiscoveryTableRules::GroupByTimeframe(rows);
    std::vector<std::string> codes;
    for (const auto& g : groups) codes.push_back(*g.Code);
    // 6h and 1H are not scan timeframes (exact comparison): after the listed ones, in order of first rows.
    EXPECT_EQ(codes, (std::vector<std::string>{"5m", "1h", "1w", "6h", "1H"}));
    ASSERT_EQ(groups[0].Rows.size(), 2u);
    // B and E share the 5m group; E is best with an out-of-sample score of 50 against 20.
    EXPECT_EQ(DiscoveryTableRules::BestRow(groups[0].Rows)->Symbol, "E");

    std::vector<DiscoveryResultDto> table = {Result("a", "1h", 1), Result("b", "1h", 2), Result("c", "1h", 3)};
    table[0].MaxDrawdown = -0.30;
    table[1].MaxDrawdown = 0.10;
    table[2].MaxDrawdown = 0.20;
    table[0].SummaryText = "beta";
    table[1].SummaryText = "Alpha";
    table[2].SummaryText = std::nullopt;
    // Equal ranks for a and b put the stability of the sort to the test: c leads with 1, and a
    // must stay before b.
    table[0].Rank = 2;
    table[1].Rank = 2;
    table[2].Rank = 1;
    // Every call sorts fresh pointers taken in table order, so one sort can't influence the next
    // and ties can be judged against "abc". The answer is the symbols joined into one word.
    const auto order = [&](int column, bool descending) {
        std::vector<const DiscoveryResultDto*> sorted;
        for (const auto& r : table) sorted.push_back(&r);
        DiscoveryTableRules::SortDiscRows(sorted, column, descending);
        std::string text;
        for (const auto* r : sorted) text += *r->Symbol;
        return text;
    };
    // By size the drawdowns are 0.30 for a, 0.20 for c and 0.10 for b; compared with their signs,
    // a would come last.
    EXPECT_EQ(order(7, true), "acb");   // the deepest drawdown first, whatever its sign
    EXPECT_EQ(order(1, false), "cba");  // a missing summary counts as empty
    EXPECT_EQ(order(1, true), "abc");
    EXPECT_EQ(order(0, false), "cab");  // ties keep their order
    EXPECT_EQ(order(2, true), "cba");
    EXPECT_EQ(order(42, true), "cba");  // outside the columns: by the out-of-sample score
}

}  // namespace
}  // namespace tavlin
