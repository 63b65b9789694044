/*
 * Reads the results of the research jobs and writes them back, with most attention on ratios that
 * are not finite numbers. Two number forms meet here. Metric-bearing records write NaN and the
 * infinities as strings and refuse other numbers in quotes; the API-wide form accepts any number
 * in quotes but will not write a non-finite one. The form belongs to the record that declares the
 * member, so one result can mix both. The helpers at the top check shared figures through
 * IRankedMetrics, whichever record carries them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/research/results/CompareJobResult.h"
#include "api_contracts/research/results/ConditionSearchJobResult.h"
#include "api_contracts/research/results/OptimizationJobResult.h"
#include "api_contracts/research/results/PortfolioJobResult.h"
#include "api_contracts/research/results/RobustnessJobResult.h"
#include "api_contracts/research/results/WalkForwardJobResult.h"
#include "core/errors/Errors.h"

namespace tavlin {
namespace {

// JSON numbers have no infinity, so this value appears on the wire as "Infinity" or, negated, as
// "-Infinity".
constexpr double Infinity = std::numeric_limits<double>::infinity();

// The nine figures as the server writes them for a run without a losing trade.
const std::string UndefinedRatios =
    R"("totalReturn":0.125,"sharpeRatio":"NaN","sortinoRatio":"Infinity","calmarRatio":-0.5,)"
    R"("maxDrawdown":0,"profitFactor":"Infinity","totalTrades":3,"winRate":1,"alphaVsBenchmark":"-Infinity")";

// Expects exactly the figures listed in UndefinedRatios, so the two must be changed together.
// Taking the interface lets metric records and result rows share the check.
void ExpectUndefinedRatios(const IRankedMetrics& metrics) {
    EXPECT_EQ(metrics.TotalReturn, 0.125);
    // NaN is unequal to itself, so EXPECT_EQ could never pass here.
    EXPECT_TRUE(std::isnan(metrics.SharpeRatio));
    EXPECT_EQ(metrics.SortinoRatio, Infinity);
    EXPECT_EQ(metrics.CalmarRatio, -0.5);
    EXPECT_EQ(metrics.MaxDrawdown, 0);
    EXPECT_EQ(metrics.ProfitFactor, Infinity);
    EXPECT_EQ(metrics.TotalTrades, 3);
    EXPECT_EQ(metrics.WinRate, 1);
    EXPECT_EQ(metrics.AlphaVsBenchmark, -Infinity);
}

// Checks the state of a record whose figures were all left out. The trade count is an integer and
// is therefore compared outside the loop over doubles.
void ExpectAllZero(const IRankedMetrics& metrics) {
    for (const double figure : {metrics.TotalReturn, metrics.SharpeRatio, metrics.SortinoRatio, metrics.CalmarRatio,
                                metrics.MaxDrawdown, metrics.ProfitFactor, metrics.WinRate, metrics.AlphaVsBenchmark}) {
        EXPECT_EQ(figure, 0);
    }
    EXPECT_EQ(metrics.TotalTrades, 0);
}

// Requires reading the text as T to fail with exactly this message. A successful read is recorded
// as a failure with the input shown, and an error of another type leaves the function and fails
// the calling test.
template <class T>
void ExpectRefused(const std::string& text, const std::string& message) {
    try {
        ApiJsonContext::Read<T>(text);
        ADD_FAILURE() << text;
    } catch (const JsonFormatError& error) {
        EXPECT_EQ(error.what(), message) << text;
    }
}

TEST(ResearchResultsTest, MetricsReadAndWriteNonFiniteFiguresAsStrings) {
    const std::string text = "{" + UndefinedRatios + "}";
    const auto metrics = ApiJsonContext::Read<ResearchMetricsDto>(text);
    ExpectUndefinedRatios(metrics);
    // The members of the input are already in writing order, so the output can be compared with
    // the input itself.
    EXPECT_EQ(ApiJsonContext::Write(metrics), text);
    ExpectAllZero(ApiJsonContext::Read<ResearchMetricsDto>("{}"));
}

TEST(ResearchResultsTest, OptimizationResult) {
    // The second row is given in different letter case, omits most figures and has an unknown
    // member, while the first one is complete. Candle count comes first and in quotes, though it
    // is written last and as a plain number.
    const auto result = ApiJsonContext::Read<OptimizationJobResult>(
        R"({"candleCount":"500","rows":[)"
        R"({"parameterValues":[0.01,"-Infinity"],"formattedValues":["1 %","−∞"],)" +
        UndefinedRatios + R"(},{"PARAMETERVALUES":[0.02],"TotalTrades":0,"unused":null}]})");
    EXPECT_EQ(result.CandleCount, 500);
    ASSERT_EQ(result.Rows->size(), 2u);
    // The names for non-finite values also work inside an array, next to ordinary numbers. The
    // formatted texts are separate strings and are not derived from the values.
    EXPECT_EQ((*result.Rows)[0].ParameterValues, (std::vector<double>{0.01, -Infinity}));
    EXPECT_EQ((*result.Rows)[0].FormattedValues, (std::vector<std::string>{"1 %", "−∞"}));
    ExpectUndefinedRatios((*result.Rows)[0]);
    EXPECT_EQ((*result.Rows)[1].ParameterValues, std::vector<double>{0.02});
    // A missing list is present and empty, not absent, so the dereference is valid.
    EXPECT_TRUE((*result.Rows)[1].FormattedValues->empty());
    ExpectAllZero((*result.Rows)[1]);

    // Writing restores the fixed order, rows before candle count, and fills in the second row: its
    // missing figures appear as 0 and its missing texts as an empty array.
    EXPECT_EQ(ApiJsonContext::Write(result),
              R"({"rows":[{"parameterValues":[0.01,"-Infinity"],"formattedValues":["1 %","−∞"],)" + UndefinedRatios +
                  R"(},{"parameterValues":[0.02],"formattedValues":[],"totalReturn":0,"sharpeRatio":0,)"
                  R"("sortinoRatio":0,"calmarRatio":0,"maxDrawdown":0,"profitFactor":0,"totalTrades":0,"winRate":0,)"
                  R"("alphaVsBenchmark":0}],"candleCount":500})");
}

TEST(ResearchResultsTest, WalkForwardResult) {
    // The result's own numbers may be in quotes, as "0.03" and "1464" are here, but the figures
    // inside the two metric records may not.
    const auto result = ApiJsonContext::Read<WalkForwardJobResult>(
        R"({"parameterDisplayNames":["Stop loss"],"bestParameterValues":["0.03"],"bestFormattedValues":["3 %"],)"
        R"("inSample":{)" +
        UndefinedRatios +
        R"(},"outOfSample":{"totalReturn":-0.04,"totalTrades":2},)"
        R"("trainStart":"2024-01-01T00:00:00Z","trainEnd":"2024-04-30T23:00:00Z","trainBarCount":2903,)"
        R"("testStart":"2024-05-01T00:00:00Z","testEnd":"2024-06-30T23:00:00Z","testBarCount":"1464"})");
    EXPECT_EQ(result.ParameterDisplayNames, std::vector<std::string>{"Stop loss"});
    EXPECT_EQ(result.BestParameterValues, std::vector<double>{0.03});
    EXPECT_EQ(result.BestFormattedValues, std::vector<std::string>{"3 %"});
    ExpectUndefinedRatios(*result.InSample);
    // Out-of-sample metrics hold just two figures in the input. Each nested record is filled
    // separately, so nothing from the in-sample metrics shows up here.
    EXPECT_EQ(result.OutOfSample->TotalReturn, -0.04);
    EXPECT_EQ(result.OutOfSample->TotalTrades, 2);
    EXPECT_EQ(result.TrainStart, DateTime::Utc(2024, 1, 1));
    EXPECT_EQ(result.TrainEnd, DateTime::Utc(2024, 4, 30, 23));
    EXPECT_EQ(result.TrainBarCount, 2903);
    EXPECT_EQ(result.TestStart, DateTime::Utc(2024, 5, 1));
    EXPECT_EQ(result.TestEnd, DateTime::Utc(2024, 6, 30, 23));
    EXPECT_EQ(result.TestBarCount, 1464);

    // Nested records that are missing exist all the same, with zero figures. Code that reads a
    // sparse answer can dereference them; after an explicit null, as below, it cannot.
    const auto sparse = ApiJsonContext::Read<WalkForwardJobResult>(R"({"testBarCount":10})");
    ExpectAllZero(*sparse.InSample);
    ExpectAllZero(*sparse.OutOfSample);
    EXPECT_TRUE(sparse.BestParameterValues->empty());
    EXPECT_EQ(sparse.TrainStart, DateTime::MinValue());

    const auto nulls = ApiJsonContext::Read<WalkForwardJobResult>(R"({"inSample":null,"bestFormattedValues":null})");
    // An explicit null clears the default record. The out-of-sample metrics were not mentioned, so
    // they keep theirs.
    EXPECT_FALSE(nulls.InSample.has_value());
    EXPECT_FALSE(nulls.BestFormattedValues.has_value());
    EXPECT_TRUE(nulls.OutOfSample.has_value());
}

TEST(ResearchResultsTest, ConditionSearchResult) {
    // The condition is JSON carried as a string, escaped once in the answer. After reading, it is
    // the bare document, ready to be parsed on its own.
    const auto result = ApiJsonContext::Read<ConditionSearchJobResult>(
        R"({"rows":[{"candidateIndex":17,"displayText":"RSI(14) crosses above 30","indicatorName":"RSI",)"
        R"("conditionJson":"{\"operator\":\"CrossesAbove\"}",)" +
        UndefinedRatios + R"(}],"candleCount":720})");
    EXPECT_EQ(result.CandleCount, 720);
    ASSERT_EQ(result.Rows->size(), 1u);
    EXPECT_EQ((*result.Rows)[0].CandidateIndex, 17);
    EXPECT_EQ((*result.Rows)[0].DisplayText, "RSI(14) crosses above 30");
    EXPECT_EQ((*result.Rows)[0].IndicatorName, "RSI");
    EXPECT_EQ((*result.Rows)[0].ConditionJson, R"({"operator":"CrossesAbove"})");
    // The row is passed directly, so its figures sit in the same object as its texts on the wire,
    // not under a nested name.
    ExpectUndefinedRatios((*result.Rows)[0]);
}

TEST(ResearchResultsTest, CompareResult) {
    // Here the figures are nested under "metrics", unlike the rows of a search or an optimization.
    // The second entry leaves them out and must still get a record of zeros.
    const auto result = ApiJsonContext::Read<CompareJobResult>(
        R"({"current":{"id":"","name":"Current","metrics":{)" + UndefinedRatios +
        R"(},"normReturns":[0,0.01,"NaN"]},"entries":[{"id":"s-1","name":"Breakout","normReturns":[]}]})");
    // The current strategy is optional, and the lines below dereference it, so its absence has to
    // end the test.
    ASSERT_TRUE(result.Current.has_value());
    EXPECT_EQ(result.Current->Name, "Current");
    ExpectUndefinedRatios(*result.Current->Metrics);
    ASSERT_EQ(result.Current->NormReturns->size(), 3u);
    EXPECT_TRUE(std::isnan((*result.Current->NormReturns)[2]));
    ASSERT_EQ(result.Entries->size(), 1u);
    EXPECT_EQ((*result.Entries)[0].Id, "s-1");
    ExpectAllZero(*(*result.Entries)[0].Metrics);

    EXPECT_FALSE(ApiJsonContext::Read<CompareJobResult>(R"({"current":null,"entries":[]})").Current.has_value());
    const auto missing = ApiJsonContext::Read<CompareJobResult>("{}");
    // Missing and null lead to the same result for the current strategy, because its default is no
    // value. The entries differ: their default is an empty list, so {} is written back with null
    // for one and [] for the other.
    EXPECT_FALSE(missing.Current.has_value());
    EXPECT_TRUE(missing.Entries->empty());
    EXPECT_EQ(ApiJsonContext::Write(missing), R"({"current":null,"entries":[]})");
}

TEST(ResearchResultsTest, RobustnessResult) {
    // The best return is infinite, so this text also shows that the result's own members, not just
    // those of nested metrics, use the string form.
    const std::string text =
        R"({"score":72,"verdict":"Robust","medianReturn":0.08,"bestReturn":"Infinity","worstReturn":-0.02,)"
        R"("positiveFraction":0.9166666666666666,"tradedCount":12})";
    const auto result = ApiJsonContext::Read<RobustnessJobResult>(text);
    EXPECT_EQ(result.Score, 72);
    EXPECT_EQ(result.Verdict, "Robust");
    EXPECT_EQ(result.MedianReturn, 0.08);
    EXPECT_EQ(result.BestReturn, Infinity);
    EXPECT_EQ(result.WorstReturn, -0.02);
    // Twelve traded runs with eleven positive give 0.9166666666666666. The decimal must read as
    // the very double that 11.0 / 12.0 produces and be written back with the same digits, hence
    // the exact comparison.
    EXPECT_EQ(result.PositiveFraction, 11.0 / 12.0);
    EXPECT_EQ(result.TradedCount, 12);
    EXPECT_EQ(ApiJsonContext::Write(result), text);

    const auto insufficient = ApiJsonContext::Read<RobustnessJobResult>(R"({"score":0,"tradedCount":1})");
    // The verdict has a default of its own, "Insufficient", where other text members start empty.
    EXPECT_EQ(insufficient.Verdict, "Insufficient");
}

TEST(ResearchResultsTest, PortfolioResult) {
    // Two number forms meet in one answer: the equity point may send "10100.25" in quotes, while
    // the result and its constituents accept quotes just for the non-finite names.
    const auto result = ApiJsonContext::Read<PortfolioJobResult>(
        R"({"initialCapital":10000,"finalCapital":11250.5,"freeCapital":2500,"totalReturn":0.12505,)"
        R"("sharpeRatio":"NaN","sortinoRatio":"-Infinity","maxDrawdown":0.08,"winRate":0.5,"totalTrades":14,)"
        R"("equityCurve":[{"time":"2024-01-01T00:00:00Z","equity":10000},{"time":"2024-01-02","equity":"10100.25"}],)"
        R"("constituents":[{"id":"a","label":"BTCUSDT 1h","allocatedCapital":7500,"allocationPercent":75,)"
        R"("sliceReturn":"Infinity","dollarContribution":1250.5}]})");
    EXPECT_EQ(result.InitialCapital, 10000);
    EXPECT_EQ(result.FinalCapital, 11250.5);
    EXPECT_EQ(result.FreeCapital, 2500);
    EXPECT_TRUE(std::isnan(result.SharpeRatio));
    EXPECT_EQ(result.SortinoRatio, -Infinity);
    EXPECT_EQ(result.TotalTrades, 14);
    ASSERT_EQ(result.EquityCurve->size(), 2u);
    // The second point has a date alone, which is taken as midnight UTC.
    EXPECT_EQ((*result.EquityCurve)[1].Time, DateTime::Utc(2024, 1, 2));
    EXPECT_EQ((*result.EquityCurve)[1].Equity, 10100.25);
    ASSERT_EQ(result.Constituents->size(), 1u);
    EXPECT_EQ((*result.Constituents)[0].Label, "BTCUSDT 1h");
    EXPECT_EQ((*result.Constituents)[0].AllocatedCapital, 7500);
    EXPECT_EQ((*result.Constituents)[0].AllocationPercent, 75);
    EXPECT_EQ((*result.Constituents)[0].SliceReturn, Infinity);
    EXPECT_EQ((*result.Constituents)[0].DollarContribution, 1250.5);
    EXPECT_TRUE(result.Skipped->empty());

    // Skipped was absent above and came out as an empty list; given here, its texts are kept as
    // they are.
    EXPECT_EQ(ApiJsonContext::Read<PortfolioJobResult>(R"({"skipped":["DOGEUSDT 1m: no candles"]})").Skipped,
              std::vector<std::string>{"DOGEUSDT 1m: no candles"});
}

// The figures form is the records' own: a record nested in another keeps the form it has alone.
TEST(ResearchResultsTest, EachRecordKeepsItsOwnNumberForm) {
    // The API-wide form: any number as a string, the three names too, but no non-finite writing.
    const auto point = ApiJsonContext::Read<EquityPointDto>(R"({"time":"2024-01-01T00:00:00Z","equity":"NaN"})");
    // Reading accepts the name, so an equity point can hold NaN although it cannot be written in
    // that state. The next line relies on this.
    EXPECT_TRUE(std::isnan(point.Equity));
    EXPECT_THROW(ApiJsonContext::Write(point), ArgumentError);
    EXPECT_EQ(ApiJsonContext::Read<EquityPointDto>(R"({"equity":"1.5"})").Equity, 1.5);

    PortfolioJobResult portfolio;
    // The result can write its own ratio as "NaN", and that permission must not reach the equity
    // points in its list.
    portfolio.SharpeRatio = std::nan("");
    portfolio.EquityCurve->push_back(EquityPointDto{DateTime::Utc(2024, 1, 1), 100});
    EXPECT_EQ(ApiJsonContext::Write(portfolio),
              R"({"initialCapital":0,"finalCapital":0,"freeCapital":0,"totalReturn":0,"sharpeRatio":"NaN",)"
              R"("sortinoRatio":0,"maxDrawdown":0,"winRate":0,"totalTrades":0,)"
              R"("equityCurve":[{"time":"2024-01-01T00:00:00Z","equity":100}],"constituents":[],"skipped":[]})");
    (*portfolio.EquityCurve)[0].Equity = Infinity;
    // One infinite equity value makes the whole write fail, even though the result around it could
    // write an infinity of its own.
    EXPECT_THROW(ApiJsonContext::Write(portfolio), ArgumentError);

    // A walk-forward result writes its metric records' ratios, but not a non-finite value of its own.
    WalkForwardJobResult walkForward;
    // InSample exists in a new result, so it can be changed without being created first.
    walkForward.InSample->ProfitFactor = Infinity;
    EXPECT_NE(ApiJsonContext::Write(walkForward).find(R"("profitFactor":"Infinity")"), std::string::npos);
    walkForward.BestParameterValues = {std::nan("")};
    // The best parameter values belong to the walk-forward result itself, which lacks the string
    // form. The optimization rows below do have it, so the same kind of list is written there.
    EXPECT_THROW(ApiJsonContext::Write(walkForward), ArgumentError);

    OptimizationJobResult optimization;
    // emplace_back returns a reference to the new row, which allows setting its values in the same
    // statement.
    optimization.Rows->emplace_back().ParameterValues = {-Infinity};
    EXPECT_NE(ApiJsonContext::Write(optimization).find(R"("parameterValues":["-Infinity"])"), std::string::npos);
}

TEST(ResearchResultsTest, FiguresRecordsRefuseOtherNumbersWrittenAsStrings) {
    const std::string number = " cannot be read as a number.";
    const std::string integer = " cannot be read as a 32-bit integer.";
    // "0.5" would be a valid number in the API-wide form; here the quotes alone are enough to
    // refuse it.
    ExpectRefused<ResearchMetricsDto>(R"({"totalReturn":"0.5"})", "The JSON value at $.totalReturn" + number);
    // The names are matched with their exact spelling: "nan" in lower case fails, and so does
    // "+Infinity" in the next line.
    ExpectRefused<ResearchMetricsDto>(R"({"sharpeRatio":"nan"})", "The JSON value at $.sharpeRatio" + number);
    // The path repeats the member name as the input wrote it, "ProfitFactor", and not the wire
    // name "profitFactor".
    ExpectRefused<ResearchMetricsDto>(R"({"ProfitFactor":"+Infinity"})", "The JSON value at $.ProfitFactor" + number);
    ExpectRefused<ResearchMetricsDto>(R"({"totalTrades":"3"})", "The JSON value at $.totalTrades" + integer);
    // An integer has no NaN, so the name that is fine for a ratio is refused for a count.
    ExpectRefused<ResearchMetricsDto>(R"({"totalTrades":"NaN"})", "The JSON value at $.totalTrades" + integer);
    ExpectRefused<RobustnessJobResult>(R"({"score":"72"})", "The JSON value at $.score" + integer);
    ExpectRefused<PortfolioJobResult>(R"({"finalCapital":"2.5"})", "The JSON value at $.finalCapital" + number);
    // The path leads through lists with a zero-based index, so the message points to the exact
    // value inside a nested record.
    ExpectRefused<PortfolioJobResult>(R"({"constituents":[{"sliceReturn":"0.1"}]})",
                                      "The JSON value at $.constituents[0].sliceReturn" + number);
    // Index 1 is reported, since the first value, 0.01, is fine.
    ExpectRefused<OptimizationJobResult>(R"({"rows":[{"parameterValues":[0.01,"0.02"]}]})",
                                         "The JSON value at $.rows[0].parameterValues[1]" + number);
    ExpectRefused<ConditionSearchJobResult>(R"({"rows":[{"candidateIndex":"4"}]})",
                                            "The JSON value at $.rows[0].candidateIndex" + integer);
    ExpectRefused<CompareJobResult>(R"({"entries":[{"metrics":{"winRate":"0.5"}}]})",
                                    "The JSON value at $.entries[0].metrics.winRate" + number);
    // The return series of a compared strategy follows the same rule as the figures, though it is
    // a list and stands outside the metrics record.
    ExpectRefused<CompareJobResult>(R"({"current":{"normReturns":["0.5"]}})",
                                    "The JSON value at $.current.normReturns[0]" + number);
    // The records around them keep the API-wide form.
    ExpectRefused<OptimizationJobResult>(R"({"candleCount":"5.5"})", "The JSON value at $.candleCount" + integer);
    EXPECT_EQ(ApiJsonContext::Read<ConditionSearchJobResult>(R"({"candleCount":"96"})").CandleCount, 96);
    // Reading and writing differ for this member: "-Infinity" is accepted here, although a result
    // holding a non-finite value of this kind cannot be written.
    EXPECT_EQ(
        ApiJsonContext::Read<WalkForwardJobResult>(R"({"bestParameterValues":["-Infinity"]})").BestParameterValues,
        std::vector<double>{-Infinity});
}

TEST(ResearchResultsTest, RefusesResultsThatAreNotRecords) {
    // One object is not taken as a list with a single entry. An empty array is likewise refused
    // where a metrics record belongs, in the check after this one.
    ExpectRefused<CompareJobResult>(R"({"entries":{"id":"s-1"}})",
                                    "The JSON value at $.entries cannot be read as an array.");
    ExpectRefused<WalkForwardJobResult>(R"({"inSample":[]})",
                                        "The JSON value at $.inSample cannot be read as ResearchMetricsDto.");
    // The number has no quotes, so this is the plain integer rule: 72.5 is refused, not cut to 72.
    ExpectRefused<RobustnessJobResult>(R"({"score":72.5})",
                                       "The JSON value at $.score cannot be read as a 32-bit integer.");
    // The text stops after the colon, where a value must follow. The type of the error is checked,
    // but not its message.
    EXPECT_THROW(ApiJsonContext::Read<PortfolioJobResult>("{\"totalReturn\":"), JsonFormatError);
}

}  // namespace
}  // namespace tavlin
