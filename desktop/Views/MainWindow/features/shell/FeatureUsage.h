#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavlin {

class IAuthSession;
class ITavlinApiService;

// Tells the server which heavier features a signed-in user just used. A report is never waited for and
// never changes the feature; a failed one is only logged by the API client.
class FeatureUsage {
public:
    using ApiSource = std::function<std::shared_ptr<ITavlinApiService>()>;

    FeatureUsage(IAuthSession& session, ApiSource api);

    // The reporting name of a feature kind: 0 "optimization", 1 "walkforward", 2 "conditionsearch",
    // 3 and 4 "compare", 5 "portfolio", 6 "discovery"; none for any other kind.
    static std::optional<std::string> FeatureUsageKey(int kind);

    // One report of the name while signed in (POST /api/activity/used), started without waiting; nothing
    // while signed out. Callers with a kind pass FeatureUsageKey's name.
    void ReportFeatureUsed(const std::string& name);

private:
    IAuthSession& session_;
    ApiSource api_;
};

}  // namespace tavlin
