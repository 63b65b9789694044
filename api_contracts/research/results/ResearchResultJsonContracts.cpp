/*
 * Defines how the results of research jobs, and the rows, metrics and curve points inside them,
 * map to JSON. MetricsLayout adds the ranked figures to each record built on IRankedMetrics, while
 * the other records list their fields in full. Each layout makes a choice between ApiLayout and
 * ApiFiguresLayout, the form used for performance figures. The layouts come first, the macros that
 * name them next, and a constant whose initialiser registers the types comes last.
 */
#include "api_contracts/json/ApiRecordCodec.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/research/results/CompareEntryDto.h"
#include "api_contracts/research/results/CompareJobResult.h"
#include "api_contracts/research/results/ConditionSearchJobResult.h"
#include "api_contracts/research/results/ConditionSearchRowDto.h"
#include "api_contracts/research/results/EquityPointDto.h"
#include "api_contracts/research/results/OptimizationJobResult.h"
#include "api_contracts/research/results/OptimizationRowDto.h"
#include "api_contracts/research/results/PortfolioConstituentResultDto.h"
#include "api_contracts/research/results/PortfolioJobResult.h"
#include "api_contracts/research/results/ResearchMetricsDto.h"
#include "api_contracts/research/results/RobustnessJobResult.h"
#include "api_contracts/research/results/WalkForwardJobResult.h"

namespace tavlin {

namespace {

// A record of performance figures: its own members first, then the nine ranked metrics. Such records
// carry NaN and the infinities as strings.
template <class... Own>
constexpr auto MetricsLayout(Own... own) {
    // The pointers name IRankedMetrics, so the same nine entries fit any class derived from it,
    // with the caller's fields expanded in front. OptimizationRowLayout, for example, has two
    // fields of its own and so eleven in all. A figure added to IRankedMetrics reaches the JSON of
    // all these records through one new entry here.
    return ApiFiguresLayout(own...,                                                   //
                            ApiField("totalReturn", &IRankedMetrics::TotalReturn),    //
                            ApiField("sharpeRatio", &IRankedMetrics::SharpeRatio),    //
                            ApiField("sortinoRatio", &IRankedMetrics::SortinoRatio),  //
                            ApiField("calmarRatio", &IRankedMetrics::CalmarRatio),    //
                            ApiField("maxDrawdown", &IRankedMetrics::MaxDrawdown),    //
                            ApiField("profitFactor", &IRankedMetrics::ProfitFactor),  //
                            ApiField("totalTrades", &IRankedMetrics::TotalTrades),    //
                            ApiField("winRate", &IRankedMetrics::WinRate),            //
                            ApiField("alphaVsBenchmark", &IRankedMetrics::AlphaVsBenchmark));
}

// ResearchMetricsDto adds no members, so the pack is empty and the layout is the nine figures
// alone.
constexpr auto ResearchMetricsLayout = MetricsLayout();

// Both lists describe the same combination, once as numbers and once as text, and both come before
// the figures.
constexpr auto OptimizationRowLayout = MetricsLayout(                   //
    ApiField("parameterValues", &OptimizationRowDto::ParameterValues),  //
    ApiField("formattedValues", &OptimizationRowDto::FormattedValues));

// Four fields identify and describe the candidate; with the nine figures the row has thirteen
// keys, candidateIndex first.
constexpr auto ConditionSearchRowLayout = MetricsLayout(                 //
    ApiField("candidateIndex", &ConditionSearchRowDto::CandidateIndex),  //
    ApiField("displayText", &ConditionSearchRowDto::DisplayText),        //
    ApiField("indicatorName", &ConditionSearchRowDto::IndicatorName),    //
    ApiField("conditionJson", &ConditionSearchRowDto::ConditionJson));

// The result itself holds no floating-point figure, so the plain layout is enough; each row brings
// its own figures layout.
constexpr auto OptimizationResultLayout = ApiLayout(  //
    ApiField("rows", &OptimizationJobResult::Rows),   //
    ApiField("candleCount", &OptimizationJobResult::CandleCount));

// The train and test parts use parallel keys for start, end and bar count. Where two members share
// a type, a swapped pointer would still compile and put one part's value under the other's key, so
// check each pair when editing.
constexpr auto WalkForwardResultLayout = ApiLayout(                                   //
    ApiField("parameterDisplayNames", &WalkForwardJobResult::ParameterDisplayNames),  //
    ApiField("bestParameterValues", &WalkForwardJobResult::BestParameterValues),      //
    ApiField("bestFormattedValues", &WalkForwardJobResult::BestFormattedValues),      //
    ApiField("inSample", &WalkForwardJobResult::InSample),                            //
    ApiField("outOfSample", &WalkForwardJobResult::OutOfSample),                      //
    ApiField("trainStart", &WalkForwardJobResult::TrainStart),                        //
    ApiField("trainEnd", &WalkForwardJobResult::TrainEnd),                            //
    ApiField("trainBarCount", &WalkForwardJobResult::TrainBarCount),                  //
    ApiField("testStart", &WalkForwardJobResult::TestStart),                          //
    ApiField("testEnd", &WalkForwardJobResult::TestEnd),                              //
    ApiField("testBarCount", &WalkForwardJobResult::TestBarCount));

// Has the same two keys as the optimization result, but the pointers belong to a different class
// and the rows are of another type, so the layouts stay separate.
constexpr auto ConditionSearchResultLayout = ApiLayout(  //
    ApiField("rows", &ConditionSearchJobResult::Rows),   //
    ApiField("candleCount", &ConditionSearchJobResult::CandleCount));

// Both fields hold CompareEntryDto, alone or in a list, so the current strategy and the saved ones
// share the entry layout below.
constexpr auto CompareResultLayout = ApiLayout(       //
    ApiField("current", &CompareJobResult::Current),  //
    ApiField("entries", &CompareJobResult::Entries));

// The figures form is chosen here because normReturns puts doubles directly in this record;
// metrics is a nested record with its own layout.
constexpr auto CompareEntryLayout = ApiFiguresLayout(  //
    ApiField("id", &CompareEntryDto::Id),              //
    ApiField("name", &CompareEntryDto::Name),          //
    ApiField("metrics", &CompareEntryDto::Metrics),    //
    ApiField("normReturns", &CompareEntryDto::NormReturns));

// These figures are declared by RobustnessJobResult itself, so they are listed one by one instead
// of coming from MetricsLayout.
constexpr auto RobustnessResultLayout = ApiFiguresLayout(                  //
    ApiField("score", &RobustnessJobResult::Score),                        //
    ApiField("verdict", &RobustnessJobResult::Verdict),                    //
    ApiField("medianReturn", &RobustnessJobResult::MedianReturn),          //
    ApiField("bestReturn", &RobustnessJobResult::BestReturn),              //
    ApiField("worstReturn", &RobustnessJobResult::WorstReturn),            //
    ApiField("positiveFraction", &RobustnessJobResult::PositiveFraction),  //
    ApiField("tradedCount", &RobustnessJobResult::TradedCount));

// PortfolioJobResult does not derive from IRankedMetrics, so MetricsLayout cannot serve it. The
// six figures it has in common by name are listed from its own members, and a change to the shared
// nine does not reach this record.
constexpr auto PortfolioResultLayout = ApiFiguresLayout(              //
    ApiField("initialCapital", &PortfolioJobResult::InitialCapital),  //
    ApiField("finalCapital", &PortfolioJobResult::FinalCapital),      //
    ApiField("freeCapital", &PortfolioJobResult::FreeCapital),        //
    ApiField("totalReturn", &PortfolioJobResult::TotalReturn),        //
    ApiField("sharpeRatio", &PortfolioJobResult::SharpeRatio),        //
    ApiField("sortinoRatio", &PortfolioJobResult::SortinoRatio),      //
    ApiField("maxDrawdown", &PortfolioJobResult::MaxDrawdown),        //
    ApiField("winRate", &PortfolioJobResult::WinRate),                //
    ApiField("totalTrades", &PortfolioJobResult::TotalTrades),        //
    ApiField("equityCurve", &PortfolioJobResult::EquityCurve),        //
    ApiField("constituents", &PortfolioJobResult::Constituents),      //
    ApiField("skipped", &PortfolioJobResult::Skipped));

// Uses the figures form like the portfolio result that contains it; the choice is made for each
// record separately.
constexpr auto ConstituentResultLayout = ApiFiguresLayout(                             //
    ApiField("id", &PortfolioConstituentResultDto::Id),                                //
    ApiField("label", &PortfolioConstituentResultDto::Label),                          //
    ApiField("allocatedCapital", &PortfolioConstituentResultDto::AllocatedCapital),    //
    ApiField("allocationPercent", &PortfolioConstituentResultDto::AllocationPercent),  //
    ApiField("sliceReturn", &PortfolioConstituentResultDto::SliceReturn),              //
    ApiField("dollarContribution", &PortfolioConstituentResultDto::DollarContribution));

constexpr auto EquityPointLayout = ApiLayout(  //
    ApiField("time", &EquityPointDto::Time),   //
    ApiField("equity", &EquityPointDto::Equity));

}  // namespace

// Each layout is paired with its record by hand. The five VALUE_FORM lines cover the lists held by
// results: optimization rows, condition-search rows, compare entries, portfolio constituents and
// equity points.
TAVLIN_API_JSON_PLAIN_RECORD(ResearchMetricsDto, ResearchMetricsLayout)
TAVLIN_API_JSON_PLAIN_RECORD(OptimizationJobResult, OptimizationResultLayout)
TAVLIN_API_JSON_PLAIN_RECORD(OptimizationRowDto, OptimizationRowLayout)
TAVLIN_API_JSON_VALUE_FORM(std::vector<OptimizationRowDto>)
TAVLIN_API_JSON_PLAIN_RECORD(WalkForwardJobResult, WalkForwardResultLayout)
TAVLIN_API_JSON_PLAIN_RECORD(ConditionSearchJobResult, ConditionSearchResultLayout)
TAVLIN_API_JSON_PLAIN_RECORD(ConditionSearchRowDto, ConditionSearchRowLayout)
TAVLIN_API_JSON_VALUE_FORM(std::vector<ConditionSearchRowDto>)
TAVLIN_API_JSON_PLAIN_RECORD(CompareJobResult, CompareResultLayout)
TAVLIN_API_JSON_PLAIN_RECORD(CompareEntryDto, CompareEntryLayout)
TAVLIN_API_JSON_VALUE_FORM(std::vector<CompareEntryDto>)
TAVLIN_API_JSON_PLAIN_RECORD(RobustnessJobResult, RobustnessResultLayout)
TAVLIN_API_JSON_PLAIN_RECORD(PortfolioJobResult, PortfolioResultLayout)
TAVLIN_API_JSON_PLAIN_RECORD(PortfolioConstituentResultDto, ConstituentResultLayout)
TAVLIN_API_JSON_VALUE_FORM(std::vector<PortfolioConstituentResultDto>)
TAVLIN_API_JSON_PLAIN_RECORD(EquityPointDto, EquityPointLayout)
TAVLIN_API_JSON_VALUE_FORM(std::vector<EquityPointDto>)

namespace {

// Lists twelve records and the five list types, seventeen in all, matching the macros above one
// for one. A new result type needs a layout, a macro line and an entry here.
[[maybe_unused]] const bool registered =
    ApiJsonContext::Register<ResearchMetricsDto, OptimizationJobResult, OptimizationRowDto,
                             std::vector<OptimizationRowDto>, WalkForwardJobResult, ConditionSearchJobResult,
                             ConditionSearchRowDto, std::vector<ConditionSearchRowDto>, CompareJobResult,
                             CompareEntryDto, std::vector<CompareEntryDto>, RobustnessJobResult, PortfolioJobResult,
                             PortfolioConstituentResultDto, std::vector<PortfolioConstituentResultDto>, EquityPointDto,
                             std::vector<EquityPointDto>>();

}  // namespace

}  // namespace tavlin
