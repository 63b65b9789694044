/*
 * Checks the request bodies for the research job kinds, from defaults through filled records to
 * input the reader must refuse. The written text is compared as a whole, since member order
 * matters: a concrete request writes its own members first and the shared strategy and window
 * members after them. Lists are optional values that start out present but empty, which keeps
 * "empty" and "null" distinct in both directions. A request may also be written through a
 * reference to its base, in which case the run-time type picks the metadata.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/research/requests/CompareJobRequest.h"
#include "api_contracts/research/requests/ConditionSearchJobRequest.h"
#include "api_contracts/research/requests/OptimizationJobRequest.h"
#include "api_contracts/research/requests/PortfolioJobRequest.h"
#include "api_contracts/research/requests/RobustnessJobRequest.h"
#include "api_contracts/research/requests/WalkForwardJobRequest.h"
#include "core/errors/Errors.h"

namespace tavlin {
namespace {

// The window members of a new request, as every single-strategy request ends.
const std::string NewWindow =
    R"("strategyJson":"","exchange":"","symbol":"","market":"","timeframe":"",)"
    R"("windowStart":"0001-01-01T00:00:00Z","windowEnd":"0001-01-01T00:00:00Z","target":"TotalReturn")";

// Defaults belong to the contract: a slot of "Entry", a train fraction of 0.7, 12 offsets, a
// capital of 10000 and the target "TotalReturn" are sent even when the caller sets nothing.
// Changing one in a record changes what goes over the wire.
TEST(ResearchRequestsTest, NewRequestsOfEveryKindWriteTheirDefaultsInWireOrder) {
    struct Case {
        const char* kind;
        std::string written;
        std::string expected;
    };
    // NewWindow has neither braces nor a leading comma, so each expected text opens the object,
    // ends its own members with a comma and adds the closing brace. The portfolio request has no
    // window members and is spelled out in full.
    const Case cases[] = {
        {"compare", ApiJsonContext::Write(CompareJobRequest{}),
         R"({"includeCurrent":false,"strategies":[],)" + NewWindow + "}"},
        {"condition-search", ApiJsonContext::Write(ConditionSearchJobRequest{}),
         R"({"slot":"Entry",)" + NewWindow + "}"},
        {"optimization", ApiJsonContext::Write(OptimizationJobRequest{}), R"({"parameters":[],)" + NewWindow + "}"},
        {"walk-forward", ApiJsonContext::Write(WalkForwardJobRequest{}),
         R"({"trainFraction":0.7,"parameters":[],)" + NewWindow + "}"},
        {"robustness", ApiJsonContext::Write(RobustnessJobRequest{}), R"({"offsets":12,)" + NewWindow + "}"},
        {"portfolio", ApiJsonContext::Write(PortfolioJobRequest{}), R"({"totalCapital":10000,"constituents":[]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.kind;
}

// The strategy is text inside the request, not a nested object, so its quotes and line breaks have
// to be escaped when the body is written.
TEST(ResearchRequestsTest, FilledRequestsCarryTheStrategyDocumentAsOneString) {
    WalkForwardJobRequest walkForward;
    walkForward.TrainFraction = 0.8;
    walkForward.Parameters = {{"StopLossPct", 0.01, 0.05, 0.005}, {"TakeProfitPct", 0.02, 0.1, 0.02}};
    // An ordinary literal, so it holds real line breaks. In the raw expected text below, the same
    // break is a backslash followed by n.
    walkForward.StrategyJson = "{\n  \"formatVersion\": 3\n}";
    walkForward.Exchange = "binance";
    walkForward.Symbol = "BTCUSDT";
    walkForward.Market = "Futures";
    walkForward.Timeframe = "4h";
    walkForward.WindowStart = DateTime::Utc(2024, 1, 1);
    // Half a second past 20:00:00 is written as 20:00:00.5Z, while whole seconds such as the
    // window start carry no fraction.
    walkForward.WindowEnd = DateTime::Utc(2024, 6, 30, 20, 0, 0, 500);
    walkForward.Target = "SharpeRatio";
    // Doubles are written in their short decimal form, 0.005 and not a longer binary
    // approximation, and the parameters stay in the order they were added.
    EXPECT_EQ(ApiJsonContext::Write(walkForward),
              R"({"trainFraction":0.8,"parameters":[)"
              R"({"name":"StopLossPct","min":0.01,"max":0.05,"step":0.005},)"
              R"({"name":"TakeProfitPct","min":0.02,"max":0.1,"step":0.02}],)"
              R"("strategyJson":"{\n  \"formatVersion\": 3\n}","exchange":"binance","symbol":"BTCUSDT",)"
              R"("market":"Futures","timeframe":"4h","windowStart":"2024-01-01T00:00:00Z",)"
              R"("windowEnd":"2024-06-30T20:00:00.5Z","target":"SharpeRatio"})");

    CompareJobRequest compare;
    compare.IncludeCurrent = true;
    ResearchStrategyDto saved;
    saved.Id = "s-1";
    saved.Name = "Breakout – 4h";
    saved.StrategyJson = "{}";
    saved.Exchange = "bybit";
    saved.Symbol = "ETHUSDT";
    saved.Market = "Spot";
    saved.Timeframe = "1d";
    // Dereferencing the optional list is valid because a new request already holds an empty one.
    // After the list is set to nullopt, this would be undefined behaviour.
    compare.Strategies->push_back(saved);
    EXPECT_EQ(ApiJsonContext::Write(compare),
              R"({"includeCurrent":true,"strategies":[{"id":"s-1","name":"Breakout – 4h","strategyJson":"{}",)"
              R"("exchange":"bybit","symbol":"ETHUSDT","market":"Spot","timeframe":"1d"}],)" +
                  NewWindow + "}");

    PortfolioJobRequest portfolio;
    portfolio.TotalCapital = 2500.5;
    PortfolioConstituentDto constituent;
    // Just three members are set; the remaining ones must still be written as empty text. The
    // whole number 25 is written without a decimal point.
    constituent.AllocationPercent = 25;
    constituent.Id = "p-7";
    constituent.Name = "Mean reversion";
    portfolio.Constituents->push_back(constituent);
    EXPECT_EQ(ApiJsonContext::Write(portfolio),
              R"({"totalCapital":2500.5,"constituents":[{"allocationPercent":25,"id":"p-7","name":"Mean reversion",)"
              R"("strategyJson":"","exchange":"","symbol":"","market":"","timeframe":""}]})");
}

// A list the caller set to null still travels, as null, and a null from the server stays null.
TEST(ResearchRequestsTest, NullListsAreWrittenAndReadAsNull) {
    CompareJobRequest compare;
    compare.Strategies = std::nullopt;
    EXPECT_EQ(ApiJsonContext::Write(compare), R"({"includeCurrent":false,"strategies":null,)" + NewWindow + "}");
    PortfolioJobRequest portfolio;
    portfolio.Constituents = std::nullopt;
    EXPECT_EQ(ApiJsonContext::Write(portfolio), R"({"totalCapital":10000,"constituents":null})");

    EXPECT_EQ(ApiJsonContext::Read<WalkForwardJobRequest>(R"({"parameters":null})").Parameters, std::nullopt);
    EXPECT_EQ(ApiJsonContext::Read<CompareJobRequest>(R"({"strategies":null})").Strategies, std::nullopt);
    // Text behaves differently from lists: a null string member is read as empty text, because the
    // member has no null state to hold it.
    EXPECT_EQ(ApiJsonContext::Read<CompareJobRequest>(R"({"strategyJson":null})").StrategyJson, "");
}

// The submitting call holds only the base; the body must still be the whole concrete record.
TEST(ResearchRequestsTest, ARequestHeldAsItsBaseIsWrittenAsItsConcreteRecord) {
    // Two members get values of their own, one in the derived record and one inherited, so the
    // written text proves that both levels are covered.
    RobustnessJobRequest robustness;
    robustness.Offsets = 20;
    robustness.Symbol = "SOLUSDT";
    const ResearchJobRequest& request = robustness;

    // typeid on a reference to a polymorphic type gives the type of the object behind it, here
    // RobustnessJobRequest. With a non-polymorphic base it would name ResearchJobRequest, which
    // has no metadata.
    const ApiJsonTypeInfo& info = ApiJsonContext::Default().RequireTypeInfo(typeid(request));
    EXPECT_EQ(info.Name(), "RobustnessJobRequest");
    // Write takes an untyped pointer and treats it as the start of the concrete record.
    // dynamic_cast to const void* yields the address of the complete object, which need not be the
    // address of its base part.
    EXPECT_EQ(info.Write(dynamic_cast<const void*>(&request)),
              R"({"offsets":20,"strategyJson":"","exchange":"","symbol":"SOLUSDT","market":"","timeframe":"",)"
              R"("windowStart":"0001-01-01T00:00:00Z","windowEnd":"0001-01-01T00:00:00Z","target":"TotalReturn"})");

    // The bases travel only inside their derived records.
    for (const std::type_info* base : {&typeid(ResearchJobRequest), &typeid(ResearchWindowRequest)}) {
        EXPECT_EQ(ApiJsonContext::Default().GetTypeInfo(*base), nullptr);
        try {
            // The lookup by base has to throw, so reaching the next line is the failure.
            ApiJsonContext::Default().RequireTypeInfo(*base);
            ADD_FAILURE() << base->name();
        } catch (const NotSupportedError& error) {
            const std::string name = ApiJsonContext::SimpleName(*base);
            // rfind with position 0 can match at the start alone, so 0 means the message begins
            // with the type's name. The rest of the message is not compared here.
            EXPECT_EQ(std::string(error.what()).rfind(name + " isn't in ApiJsonContext — ", 0), 0u) << error.what();
        }
    }
}

// Portfolio results are looked up by the request's text, so the text must depend on the values alone.
TEST(ResearchRequestsTest, PortfolioRequestTextDependsOnlyOnItsValues) {
    // The second request is a copy, so both hold equal values in different objects. Equal text for
    // the two shows that no address or other per-object state gets into the output.
    PortfolioJobRequest first;
    PortfolioConstituentDto constituent;
    constituent.AllocationPercent = 12.5;
    constituent.Symbol = "BTCUSDT";
    first.Constituents->push_back(constituent);
    PortfolioJobRequest second = first;

    const ApiJsonTypeInfo& info = ApiJsonContext::TypeInfoOf<PortfolioJobRequest>();
    // The typed and the run-time lookup must yield the same object, not just equal metadata.
    EXPECT_EQ(&info, &ApiJsonContext::Default().RequireTypeInfo(typeid(PortfolioJobRequest)));
    const std::string text = info.Write(&first);
    EXPECT_EQ(info.Write(&first), text);
    EXPECT_EQ(info.Write(&second), text);
    // Reading the text and writing it again must give the same characters. Otherwise a request
    // restored from the server would no longer match its earlier text.
    EXPECT_EQ(ApiJsonContext::Write(ApiJsonContext::Read<PortfolioJobRequest>(text)), text);
}

TEST(ResearchRequestsTest, MissingMembersKeepTheirDefaults) {
    // One member is given, and the others must keep what the constructor set, including those
    // inherited from the base records.
    const auto search = ApiJsonContext::Read<ConditionSearchJobRequest>(R"({"symbol":"BTCUSDT"})");
    EXPECT_EQ(search.Slot, "Entry");
    EXPECT_EQ(search.Target, "TotalReturn");
    EXPECT_EQ(search.Symbol, "BTCUSDT");
    EXPECT_EQ(search.WindowStart, DateTime::MinValue());

    EXPECT_EQ(ApiJsonContext::Read<RobustnessJobRequest>("{}").Offsets, 12);
    EXPECT_EQ(ApiJsonContext::Read<RobustnessJobRequest>("{}").Target, "TotalReturn");
    // An empty list in the input must not disturb the defaults beside it: the capital stays 10000,
    // and the train fraction in the next line stays 0.7.
    EXPECT_EQ(ApiJsonContext::Read<PortfolioJobRequest>(R"({"constituents":[]})").TotalCapital, 10000.0);
    EXPECT_EQ(ApiJsonContext::Read<WalkForwardJobRequest>(R"({"parameters":[]})").TrainFraction, 0.7);
    EXPECT_FALSE(ApiJsonContext::Read<CompareJobRequest>("{}").IncludeCurrent);
}

// What the server sends back for GET .../request: its own spelling of names, numbers as strings,
// members in its own order and members the client does not know.
TEST(ResearchRequestsTest, ReadsRequestsAsTheServerReturnsThem) {
    // Names match without regard to case ("WINDOWEND", "Name"), the order is free, and unknown
    // members are skipped whole, including the nested object and array under "extra".
    const auto walkForward = ApiJsonContext::Read<WalkForwardJobRequest>(
        R"({"Target":"CalmarRatio","WINDOWEND":"2024-03-01T12:00:00+02:00","windowStart":"2024-01-01",)"
        R"("parameters":[{"Name":"TakeProfitPct","min":"0.02","max":0.1,"step":"1E-2"}],)"
        R"("trainFraction":"0.75","strategyJson":"{\"formatVersion\":3}","jobId":42,"extra":{"a":[1,2]}})");
    EXPECT_EQ(walkForward.Target, "CalmarRatio");
    // Noon at +02:00 is 10:00 UTC.
    EXPECT_EQ(walkForward.WindowEnd, DateTime::Utc(2024, 3, 1, 10));
    // A date without a time is read as midnight UTC.
    EXPECT_EQ(walkForward.WindowStart, DateTime::Utc(2024, 1, 1));
    // Parameters is dereferenced here and below without a separate check for a value; the size
    // check then protects the indexing.
    ASSERT_EQ(walkForward.Parameters->size(), 1u);
    EXPECT_EQ((*walkForward.Parameters)[0].Name, "TakeProfitPct");
    EXPECT_EQ((*walkForward.Parameters)[0].Min, 0.02);
    EXPECT_EQ((*walkForward.Parameters)[0].Max, 0.1);
    // The string "1E-2" shows that the exponent form is accepted inside quotes too: it equals
    // 0.01.
    EXPECT_EQ((*walkForward.Parameters)[0].Step, 0.01);
    EXPECT_EQ(walkForward.TrainFraction, 0.75);
    // The escapes are removed on reading, but the text is not parsed further, so the strategy
    // document stays one string.
    EXPECT_EQ(walkForward.StrategyJson, R"({"formatVersion":3})");

    const auto portfolio = ApiJsonContext::Read<PortfolioJobRequest>(
        R"({"constituents":[{"id":"a","allocationPercent":"40","market":"Margin"},{"id":"b"}],"totalCapital":500})");
    ASSERT_EQ(portfolio.Constituents->size(), 2u);
    EXPECT_EQ((*portfolio.Constituents)[0].AllocationPercent, 40);
    EXPECT_EQ((*portfolio.Constituents)[0].Market, "Margin");
    EXPECT_EQ((*portfolio.Constituents)[1].Id, "b");
    // The second constituent names no share, so it is 0; nothing is divided up or carried over
    // from the first one.
    EXPECT_EQ((*portfolio.Constituents)[1].AllocationPercent, 0);
    EXPECT_EQ(portfolio.TotalCapital, 500);

    const auto robustness = ApiJsonContext::Read<RobustnessJobRequest>(R"({"offsets":"24"})");
    EXPECT_EQ(robustness.Offsets, 24);
}

TEST(ResearchRequestsTest, RefusesValuesThatDoNotFitTheirMembers) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A string is acceptable for an integer, as "24" above shows, but it must contain one:
    // "twelve" fails, as does the fraction 12.5, which is not rounded. The last case is a
    // well-formed array where a record is expected, so the path is the root and the message names
    // the record type.
    const Case cases[] = {
        {R"({"offsets":12.5})", "The JSON value at $.offsets cannot be read as a 32-bit integer."},
        {R"({"offsets":null})", "The JSON value at $.offsets cannot be read as a 32-bit integer."},
        {R"({"offsets":"twelve"})", "The JSON value at $.offsets cannot be read as a 32-bit integer."},
        {R"({"windowStart":"yesterday"})", "The JSON value at $.windowStart cannot be read as a date-time."},
        {R"({"target":7})", "The JSON value at $.target cannot be read as text."},
        {R"([12])", "The JSON value at $ cannot be read as RobustnessJobRequest."},
    };
    for (const auto& c : cases) {
        try {
            ApiJsonContext::Read<RobustnessJobRequest>(c.text);
            ADD_FAILURE() << c.text;
        } catch (const JsonFormatError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.text;
        }
    }
    // The leniency for strings covers numbers, not booleans: "true" in quotes is refused.
    EXPECT_THROW(ApiJsonContext::Read<CompareJobRequest>(R"({"includeCurrent":"true"})"), JsonFormatError);
    EXPECT_THROW(ApiJsonContext::Read<CompareJobRequest>(R"({"strategies":{}})"), JsonFormatError);
    // 1e400 lies beyond the largest double, about 1.8e308. It is refused instead of becoming
    // infinity.
    EXPECT_THROW(ApiJsonContext::Read<PortfolioJobRequest>(R"({"totalCapital":"1e400"})"), JsonFormatError);
    // The closing brace is missing. Text that is not complete JSON raises the same error type as a
    // value that does not fit.
    EXPECT_THROW(ApiJsonContext::Read<PortfolioJobRequest>(R"({"totalCapital":10000)"), JsonFormatError);
}

}  // namespace
}  // namespace tavlin
