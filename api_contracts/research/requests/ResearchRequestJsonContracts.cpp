/*
 * Defines how the research requests and the records nested in them map to JSON. Two helper
 * templates append shared base-class fields to the fields a record adds itself, so a base's keys
 * are written down once. The resulting constexpr layouts feed the macros, which must follow them,
 * and a constant at the end registers the types. ResearchJobRequest's destructor is also defined
 * here, which ties any program that creates a request to that registration.
 */
#include "api_contracts/json/ApiRecordCodec.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/research/requests/CompareJobRequest.h"
#include "api_contracts/research/requests/ConditionSearchJobRequest.h"
#include "api_contracts/research/requests/OptimizationJobRequest.h"
#include "api_contracts/research/requests/OptimizationParameterDto.h"
#include "api_contracts/research/requests/PortfolioConstituentDto.h"
#include "api_contracts/research/requests/PortfolioJobRequest.h"
#include "api_contracts/research/requests/ResearchStrategyDto.h"
#include "api_contracts/research/requests/RobustnessJobRequest.h"
#include "api_contracts/research/requests/WalkForwardJobRequest.h"

namespace tavlin {

namespace {

// A window request writes its own members first, then the strategy, market and window it runs on.
template <class... Own>
constexpr auto WindowRequestLayout(Own... own) {
    // The caller's fields expand ahead of the eight shared ones: ConditionSearchLayout becomes
    // slot, then strategyJson through target, nine fields in all. A pointer to a base member also
    // applies to a derived object, so one list serves all window requests, and an edit here
    // changes all of them.
    return ApiLayout(own...,                                                          //
                     ApiField("strategyJson", &ResearchWindowRequest::StrategyJson),  //
                     ApiField("exchange", &ResearchWindowRequest::Exchange),          //
                     ApiField("symbol", &ResearchWindowRequest::Symbol),              //
                     ApiField("market", &ResearchWindowRequest::Market),              //
                     ApiField("timeframe", &ResearchWindowRequest::Timeframe),        //
                     ApiField("windowStart", &ResearchWindowRequest::WindowStart),    //
                     ApiField("windowEnd", &ResearchWindowRequest::WindowEnd),        //
                     ApiField("target", &ResearchWindowRequest::Target));
}

// The same for a saved strategy and the constituent built on it.
template <class... Own>
constexpr auto StrategyLayout(Own... own) {
    // With an empty pack this is just the seven strategy fields; ConstituentLayout puts
    // allocationPercent in front and has eight.
    return ApiLayout(own...,                                                        //
                     ApiField("id", &ResearchStrategyDto::Id),                      //
                     ApiField("name", &ResearchStrategyDto::Name),                  //
                     ApiField("strategyJson", &ResearchStrategyDto::StrategyJson),  //
                     ApiField("exchange", &ResearchStrategyDto::Exchange),          //
                     ApiField("symbol", &ResearchStrategyDto::Symbol),              //
                     ApiField("market", &ResearchStrategyDto::Market),              //
                     ApiField("timeframe", &ResearchStrategyDto::Timeframe));
}

constexpr auto CompareLayout = WindowRequestLayout(                  //
    ApiField("includeCurrent", &CompareJobRequest::IncludeCurrent),  //
    ApiField("strategies", &CompareJobRequest::Strategies));

constexpr auto ConditionSearchLayout = WindowRequestLayout(ApiField("slot", &ConditionSearchJobRequest::Slot));

constexpr auto OptimizationLayout = WindowRequestLayout(ApiField("parameters", &OptimizationJobRequest::Parameters));

// Parameters is inherited, so its pointer names OptimizationJobRequest, the class that declares
// it. The layout does not build on OptimizationLayout: a field added to that request must be added
// here too.
constexpr auto WalkForwardLayout = WindowRequestLayout(                //
    ApiField("trainFraction", &WalkForwardJobRequest::TrainFraction),  //
    ApiField("parameters", &OptimizationJobRequest::Parameters));

constexpr auto RobustnessLayout = WindowRequestLayout(ApiField("offsets", &RobustnessJobRequest::Offsets));

// A portfolio request has no window of its own, since each constituent names its market, so it
// uses ApiLayout directly and has just these two keys.
constexpr auto PortfolioLayout = ApiLayout(                        //
    ApiField("totalCapital", &PortfolioJobRequest::TotalCapital),  //
    ApiField("constituents", &PortfolioJobRequest::Constituents));

constexpr auto ResearchStrategyLayout = StrategyLayout();

constexpr auto ConstituentLayout =
    StrategyLayout(ApiField("allocationPercent", &PortfolioConstituentDto::AllocationPercent));

constexpr auto ParameterLayout = ApiLayout(             //
    ApiField("name", &OptimizationParameterDto::Name),  //
    ApiField("min", &OptimizationParameterDto::Min),    //
    ApiField("max", &OptimizationParameterDto::Max),    //
    ApiField("step", &OptimizationParameterDto::Step));

}  // namespace

// A type needs its macro here and its place in the Register list below. VALUE_FORM lines cover the
// lists that requests hold, such as the constituents of a portfolio.
TAVLIN_API_JSON_PLAIN_RECORD(CompareJobRequest, CompareLayout)
TAVLIN_API_JSON_PLAIN_RECORD(ConditionSearchJobRequest, ConditionSearchLayout)
TAVLIN_API_JSON_PLAIN_RECORD(OptimizationJobRequest, OptimizationLayout)
TAVLIN_API_JSON_PLAIN_RECORD(WalkForwardJobRequest, WalkForwardLayout)
TAVLIN_API_JSON_PLAIN_RECORD(RobustnessJobRequest, RobustnessLayout)
TAVLIN_API_JSON_PLAIN_RECORD(PortfolioJobRequest, PortfolioLayout)
TAVLIN_API_JSON_PLAIN_RECORD(ResearchStrategyDto, ResearchStrategyLayout)
TAVLIN_API_JSON_VALUE_FORM(std::vector<ResearchStrategyDto>)
TAVLIN_API_JSON_PLAIN_RECORD(PortfolioConstituentDto, ConstituentLayout)
TAVLIN_API_JSON_VALUE_FORM(std::vector<PortfolioConstituentDto>)
TAVLIN_API_JSON_PLAIN_RECORD(OptimizationParameterDto, ParameterLayout)
TAVLIN_API_JSON_VALUE_FORM(std::vector<OptimizationParameterDto>)

// Out of line here: every program that makes a request then links this file, and with it the
// registration below, which writing a request by its run-time type depends on.
ResearchJobRequest::~ResearchJobRequest() = default;

namespace {

// Only concrete types are listed; the two abstract-style bases, ResearchJobRequest and
// ResearchWindowRequest, have no layout of their own. The unnamed namespace keeps this name from
// clashing with the same constant in other source files.
[[maybe_unused]] const bool registered = ApiJsonContext::Register<
    CompareJobRequest, ConditionSearchJobRequest, OptimizationJobRequest, WalkForwardJobRequest, RobustnessJobRequest,
    PortfolioJobRequest, ResearchStrategyDto, std::vector<ResearchStrategyDto>, PortfolioConstituentDto,
    std::vector<PortfolioConstituentDto>, OptimizationParameterDto, std::vector<OptimizationParameterDto>>();

}  // namespace

}  // namespace tavlin
