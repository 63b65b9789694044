/*
 * Ties the JSON member names of the market types to their C++ getters or fields. Each layout is a
 * compile-time table, and the macros further down join it to its type's JSON contract. The
 * timeframe has no layout: its contract is written by hand, because it writes three members but
 * reads back only one.
 */
#include "api_contracts/json/ApiRecordCodec.h"
#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerDto.h"
#include "api_contracts/market/TickerKey.h"
#include "api_contracts/market/TickerTickDto.h"
#include "api_contracts/market/TimeframeJson.h"
#include "api_contracts/market/VersionInfoDto.h"

namespace tavlin {

namespace {

// The names and their order match the names array in CandleDirectRead.cpp, which reads the same
// candles without this table. A member added or renamed here has to change there too, or the
// direct reader will skip it as unknown. The order is also that of the constructor's parameters.
constexpr auto CandleLayout = ApiLayout(                  //
    ApiProperty("openTime", &CandleDto::OpenTime),        //
    ApiProperty("timeFrame", &CandleDto::TimeFrame),      //
    ApiProperty("open", &CandleDto::Open),                //
    ApiProperty("high", &CandleDto::High),                //
    ApiProperty("low", &CandleDto::Low),                  //
    ApiProperty("close", &CandleDto::Close),              //
    ApiProperty("volume", &CandleDto::Volume),            //
    ApiProperty("isFinalized", &CandleDto::IsFinalized),  //
    ApiProperty("closeTime", &CandleDto::CloseTime));

// TickerDto has public fields and no constructor that takes them, hence ApiField here and the
// PLAIN record macro below.
constexpr auto TickerLayout = ApiLayout(                 //
    ApiField("tickerId", &TickerDto::TickerId),          //
    ApiField("symbol", &TickerDto::Symbol),              //
    ApiField("exchangeName", &TickerDto::ExchangeName),  //
    ApiField("marketType", &TickerDto::MarketType),      //
    ApiField("baseAsset", &TickerDto::BaseAsset),        //
    ApiField("quoteAsset", &TickerDto::QuoteAsset),      //
    ApiField("isActive", &TickerDto::IsActive),          //
    ApiField("inceptionDate", &TickerDto::InceptionDate));

constexpr auto TickerKeyLayout = ApiLayout(         //
    ApiProperty("exchange", &TickerKey::Exchange),  //
    ApiProperty("symbol", &TickerKey::Symbol),      //
    ApiProperty("market", &TickerKey::Market));

constexpr auto TickLayout = ApiLayout(                            //
    ApiProperty("exchange", &TickerTickDto::Exchange),            //
    ApiProperty("symbol", &TickerTickDto::Symbol),                //
    ApiProperty("market", &TickerTickDto::Market),                //
    ApiProperty("last", &TickerTickDto::Last),                    //
    ApiProperty("changePercent", &TickerTickDto::ChangePercent),  //
    ApiProperty("quoteVolume", &TickerTickDto::QuoteVolume),      //
    ApiProperty("timestamp", &TickerTickDto::Timestamp));

constexpr auto VersionLayout = ApiLayout(                          //
    ApiProperty("server", &VersionInfoDto::Server),                //
    ApiProperty("minimumClient", &VersionInfoDto::MinimumClient),  //
    ApiProperty("latestClient", &VersionInfoDto::LatestClient),    //
    ApiProperty("downloadUrl", &VersionInfoDto::DownloadUrl));

// The same names in the same order as Write gives them.
constexpr std::string_view TimeframeMembers[] = {"value", "isCalendarBased", "displayName"};

}  // namespace

// A record macro names the type and its layout, while the list forms name only the vector type,
// whose elements have a contract of their own.
TAVLIN_API_JSON_VALUE_RECORD(CandleDto, CandleLayout)
TAVLIN_API_JSON_VALUE_FORM(std::vector<CandleDto>)
TAVLIN_API_JSON_PLAIN_RECORD(TickerDto, TickerLayout)
TAVLIN_API_JSON_VALUE_FORM(std::vector<TickerDto>)
TAVLIN_API_JSON_VALUE_RECORD(TickerKey, TickerKeyLayout)
TAVLIN_API_JSON_VALUE_FORM(std::vector<TickerKey>)
TAVLIN_API_JSON_VALUE_RECORD(TickerTickDto, TickLayout)
TAVLIN_API_JSON_VALUE_RECORD(VersionInfoDto, VersionLayout)

void ApiJsonContract<TavlinTimeframe>::Write(ApiJsonWriter& writer, const TavlinTimeframe& value) {
    // For the code 4h this gives {"value":"4h","isCalendarBased":false,"displayName":"4 Hours"}.
    // The last two come from the timeframe's getters, so they follow from the code.
    writer.BeginObject();
    writer.Name("value");
    writer.String(value.Value());
    writer.Name("isCalendarBased");
    writer.Bool(value.IsCalendarBased());
    writer.Name("displayName");
    writer.String(value.DisplayName());
    writer.EndObject();
}

TavlinTimeframe ApiJsonContract<TavlinTimeframe>::Read(const json::Json& node, const ApiJsonPath& path) {
    // The derived members are the reader's own business, so only the code is taken, as written.
    std::string code;
    // Each match overwrites code, so the last "value" visited wins. ReadTimeframe refuses such a
    // repeat and leaves it to this function. Without any match the code stays empty, as it does
    // there for {}.
    ApiJsonReader::ForEachMember(node, path, Name, [&](std::string_view name, const json::Json& value) {
        if (EqualsIgnoreCase(name, "value")) code = ApiJsonReader::ReadString(value, path.Member(name));
    });
    return TavlinTimeframe(std::move(code));
}

// The span points at a namespace-scope array, so it stays valid for the whole run.
std::span<const std::string_view> ApiJsonContract<TavlinTimeframe>::MemberNames() { return TimeframeMembers; }

}  // namespace tavlin
