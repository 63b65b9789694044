/*
 * Binds the JSON names of the support, onboarding and feature-use bodies to their public data
 * members. Each table goes to the plain-record macro for its class, and a member reaches the wire
 * only through its table.
 */
#include "api_contracts/json/ApiRecordCodec.h"
#include "api_contracts/support/FeatureUsedRequest.h"
#include "api_contracts/support/OnboardingDefaultsDto.h"
#include "api_contracts/support/SupportMessageDto.h"

namespace tavlin {

namespace {

// The names are the wire spelling, set apart from the C++ ones: renaming AppVersion leaves
// "appVersion" as it is.
constexpr auto SupportLayout =
    ApiLayout(ApiField("category", &SupportMessageDto::Category), ApiField("message", &SupportMessageDto::Message),
              ApiField("email", &SupportMessageDto::Email), ApiField("appVersion", &SupportMessageDto::AppVersion),
              ApiField("os", &SupportMessageDto::Os), ApiField("appLog", &SupportMessageDto::AppLog));

constexpr auto OnboardingLayout = ApiLayout(ApiField("watchlistSymbols", &OnboardingDefaultsDto::WatchlistSymbols));

constexpr auto FeatureLayout = ApiLayout(ApiField("feature", &FeatureUsedRequest::Feature));

}  // namespace

TAVLIN_API_JSON_PLAIN_RECORD(SupportMessageDto, SupportLayout)
TAVLIN_API_JSON_PLAIN_RECORD(OnboardingDefaultsDto, OnboardingLayout)
TAVLIN_API_JSON_PLAIN_RECORD(FeatureUsedRequest, FeatureLayout)

}  // namespace tavlin
