/*
 * Ties the members of ResearchJobDto to their JSON keys in one table, hands that table to the
 * record macro, and registers the record and its list form with ApiJsonContext. The table must
 * stand above the macro that names it. Registration is a side effect of initialising a constant,
 * so no function here has to be called.
 */
#include "api_contracts/research/jobs/ResearchJobDto.h"

#include "api_contracts/json/ApiRecordCodec.h"
#include "api_contracts/registry/ApiJsonContext.h"

namespace tavlin {

namespace {

constexpr auto JobLayout = ApiLayout(                     //
    ApiField("id", &ResearchJobDto::Id),                  //
    ApiField("kind", &ResearchJobDto::Kind),              //
    ApiField("status", &ResearchJobDto::Status),          //
    ApiField("progress", &ResearchJobDto::Progress),      //
    ApiField("error", &ResearchJobDto::Error),            //
    ApiField("createdAt", &ResearchJobDto::CreatedAt),    //
    ApiField("finishedAt", &ResearchJobDto::FinishedAt),  //
    ApiField("symbol", &ResearchJobDto::Symbol),          //
    ApiField("timeframe", &ResearchJobDto::Timeframe),    //
    ApiField("market", &ResearchJobDto::Market),          //
    ApiField("exchange", &ResearchJobDto::Exchange),      //
    ApiField("summary", &ResearchJobDto::Summary),        //
    ApiField("symbols", &ResearchJobDto::Symbols));

}  // namespace

TAVLIN_API_JSON_PLAIN_RECORD(ResearchJobDto, JobLayout)
TAVLIN_API_JSON_VALUE_FORM(std::vector<ResearchJobDto>)

namespace {

// Nothing reads this constant; it exists so that its initialiser runs the registration.
[[maybe_unused]] const bool registered = ApiJsonContext::Register<ResearchJobDto, std::vector<ResearchJobDto>>();

}  // namespace

}  // namespace tavlin
